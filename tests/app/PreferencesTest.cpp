/*
 * Tests the preferences kept in an XML properties file in the storage folder: the dialog folders
 * "open" and "save", the engine mode and the window placement. AppPreferences restarts the whole
 * component with destroy and build, optionally on a file content it writes first, so each test
 * sees what the next run would read. onDisk parses the file the way that run would, to show each
 * change is written at once. StoredPreferences drives Preferences alone on a scratch folder,
 * damaging the file, limiting writes or locking the folder, and checks the notices it gives.
 */
#include "AppFixture.h"
#include "Preferences.h"
#include "ScratchFolder.h"
#include "WindowPlacement.h"

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace app_test;

namespace
{
class AppPreferences : public AppTest
{
protected:
    // The file the preferences are read from and written to, inside the fixture's storage folder.
    juce::File preferencesFile() const { return storage.getChildFile ("VarnelProperties.xml"); }

    // Restarts the component on the given file content (none: no file).
    void restartWith (const std::optional<juce::String>& content)
    {
        // Destroyed first, because the component writes its file as it goes; deleting after that
        // lets the next build find exactly the content given, or no file.
        destroy();
        preferencesFile().deleteFile();
        if (content)
        {
            storage.createDirectory();
            preferencesFile().replaceWithText (*content);
        }
        build();
    }

    // Each file gets its own subfolder, so every opened file has a parent folder of its own to be
    // kept. The folder is created before the tone is written into it.
    juce::File fileIn (const juce::String& subfolder)
    {
        const auto dir = folder.getChildFile (subfolder);
        dir.createDirectory();
        return wavFile (subfolder + "/tone.wav");
    }
};
} // namespace

// With nothing kept the dialogs start where music is kept, not wherever the program was started.
TEST_F (AppPreferences, WithoutAReadableFileTheDialogsStartInTheMusicFolderOrHome)
{
    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    // The expected start: the music folder where it exists, else home.
    const auto first = music.isDirectory() ? music : juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    // An empty optional means no file at all; the other case is a file that is not XML.
    for (const auto& content : { std::optional<juce::String>(), std::optional<juce::String> ("not xml <at all") })
    {
        SCOPED_TRACE (content ? "unreadable file" : "no file");
        restartWith (content);
        // Both keys exist but are empty; dialogFolder turns an empty value into the start folder
        // above.
        EXPECT_EQ (juce::PropertySet (ui->preferences).getAllProperties().getAllKeys(), juce::StringArray ({ "open", "save" }));
        EXPECT_EQ (ui->preferences.getValue ("open"), "");
        EXPECT_EQ (ui->preferences.getValue ("save"), "");
        for (const auto* key : { "open", "save" })
            EXPECT_EQ (model->preferences().dialogFolder (key), first) << key;

        destroy();
        // The destroyed component writes its file even when nothing was chosen, so the empty keys
        // are on disk.
        EXPECT_EQ (preferencesFile().loadFileAsString(),
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                   "<prop>\r\n"
                   "  <VALUE name=\"open\" val=\"\"/>\r\n"
                   "  <VALUE name=\"save\" val=\"\"/>\r\n"
                   "</prop>\r\n");
        // The unreadable case shows a message; it is cleared so the next pass starts without one.
        dismissMessages();
        build();
    }
}

TEST_F (AppPreferences, OpenFollowsEveryOpenedFileAndSaveOnlyTheFirst)
{
    const auto first = fileIn ("first"), second = fileIn ("second"), third = fileIn ("third");

    // The first file opened sets both folders, since "save" is still unset.
    fileChosen (first);
    EXPECT_EQ (ui->preferences.getValue ("open"), first.getParentDirectory().getFullPathName());
    EXPECT_EQ (ui->preferences.getValue ("save"), first.getParentDirectory().getFullPathName());

    fileChosen (second);
    // A dropped file moves "open" like a chosen one, but "save" keeps the first file's folder.
    component->filesDropped ({ third.getFullPathName() }, 10, 10);
    EXPECT_EQ (ui->preferences.getValue ("open"), third.getParentDirectory().getFullPathName());
    EXPECT_EQ (ui->preferences.getValue ("save"), first.getParentDirectory().getFullPathName());

    // Kept across a restart.
    destroy();
    build();
    EXPECT_EQ (ui->preferences.getValue ("open"), third.getParentDirectory().getFullPathName());
    EXPECT_EQ (ui->preferences.getValue ("save"), first.getParentDirectory().getFullPathName());
}

TEST_F (AppPreferences, AFileWithoutSaveLeavesItUnsetUntilAFileIsOpened)
{
    const auto elsewhere = fileIn ("elsewhere");
    restartWith ("<prop><VALUE name=\"open\" val=\"" + folder.getFullPathName() + "\"/></prop>");

    EXPECT_EQ (ui->preferences.getValue ("open"), folder.getFullPathName());
    // Unlike the no-file case, "save" is not created empty when the file only lacks it.
    EXPECT_FALSE (ui->preferences.containsKey ("save"));

    destroy();
    const auto written = juce::parseXML (preferencesFile());
    ASSERT_NE (written, nullptr);
    // An unset "save" stays out of the written file too: one element, "open".
    EXPECT_EQ (written->getNumChildElements(), 1);
    EXPECT_EQ (written->getChildElement (0)->getStringAttribute ("name"), "open");

    build();
    // Opening a file fills the missing "save" with that file's folder.
    fileChosen (elsewhere);
    EXPECT_EQ (ui->preferences.getValue ("save"), elsewhere.getParentDirectory().getFullPathName());
}

namespace
{
// The preferences file as the next run would read it.
juce::StringPairArray onDisk (const juce::File& file)
{
    // A missing or unparsable file gives an empty set.
    juce::PropertySet read;
    if (const auto xml = juce::parseXML (file))
        read.restoreFromXml (*xml);
    return read.getAllProperties();
}
} // namespace

// A program that ends without its destructor (killed with its display) keeps every folder.
TEST_F (AppPreferences, EveryFolderChangeIsOnDiskAtOnce)
{
    const auto opened = fileIn ("opened"), dropped = fileIn ("dropped");
    // The folders the answered dialogs write into must exist beforehand.
    for (const auto* sub : { "streams", "saves" })
        folder.getChildFile (sub).createDirectory();

    struct Step
    {
        const char* what;
        std::function<void()> action;
        const char* key;
        juce::File expected;
    };
    // The steps run in order on what the steps before left; the second does nothing and checks
    // what the first load did to "save".
    for (const auto& step : std::initializer_list<Step> {
             { "opened in the dialog", [&] { load (opened); }, "open", opened.getParentDirectory() },
             { "save follows the first file", [] {}, "save", opened.getParentDirectory() },
             { "dropped", [&] { component->filesDropped ({ dropped.getFullPathName() }, 0, 0); }, "open",
               dropped.getParentDirectory() },
             { "stream output", [&] {
                   answerDialogsWith (folder.getChildFile ("streams/take.wav"));
                   click (ui->streamButton);
                   click (ui->streamButton); // closes it again
               },
               "save", folder.getChildFile ("streams") },
             { "save output", [&] {
                   answerDialogsWith (folder.getChildFile ("saves/mix.wav"));
                   click (ui->saveButton);
                   // Pumped so that what the click posts has run before the folder is read back.
                   pumpMessages();
               },
               "save", folder.getChildFile ("saves") } })
    {
        SCOPED_TRACE (step.what);
        step.action();
        EXPECT_EQ (ui->preferences.getValue (step.key), step.expected.getFullPathName());
        // The file matches memory after each step, not only when the component is destroyed.
        EXPECT_EQ (onDisk (preferencesFile()), juce::PropertySet (ui->preferences).getAllProperties());
    }
}

// A write that cannot finish (here the process may write no more than 100 bytes to a file, as
// on a full disk) replaces nothing and leaves nothing behind.
TEST_F (AppPreferences, AFailedWriteLeavesThePreviousFileWhole)
{
    const auto first = fileIn ("first"), second = fileIn ("second"), third = fileIn ("third");
    load (first);
    const auto before = preferencesFile().loadFileAsString();
    ASSERT_TRUE (before.contains (first.getParentDirectory().getFullPathName()));
    // The file is longer than the 100-byte limit below, so any rewrite of it is cut short.
    ASSERT_GT (before.length(), 100);

    {
        rlimit original {};
        ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &original), 0);
        rlimit limited = original;
        limited.rlim_cur = 100;
        // SIGXFSZ is ignored so that a write past the limit fails with an error instead of ending
        // the process.
        const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &limited), 0);
        load (second);
        ::setrlimit (RLIMIT_FSIZE, &original);
        std::signal (SIGXFSZ, previousHandler);
    }
    EXPECT_EQ (ui->preferences.getValue ("open"), second.getParentDirectory().getFullPathName()) << "kept in memory";
    EXPECT_EQ (preferencesFile().loadFileAsString(), before);
    // The only file left in storage is the preferences file.
    EXPECT_EQ (storage.findChildFiles (juce::File::findFiles, false).size(), 1) << "no temporary file left";

    load (third);
    EXPECT_EQ (onDisk (preferencesFile()), juce::PropertySet (ui->preferences).getAllProperties()) << "the next change writes again";
}

// The engine mode chosen with the "fine" switch is on disk at once and selected again at the
// next start, for the files loaded then; a value that is no mode reads as fine, the default.
TEST_F (AppPreferences, TheEngineModeIsKeptAndSelectedAgainAtStart)
{
    EXPECT_TRUE (ui->fineButton.getToggleState());
    // The default mode is in force without being written.
    EXPECT_FALSE (ui->preferences.containsKey ("engine")) << "written only once chosen";

    click (ui->fineButton);
    EXPECT_EQ (onDisk (preferencesFile())["engine"], "classic");
    destroy();
    build();
    EXPECT_FALSE (ui->fineButton.getToggleState());
    load (wavFile ("tone.wav"));
    EXPECT_EQ (ui->player.engineMode(), EngineMode::classic);

    click (ui->fineButton);
    EXPECT_EQ (onDisk (preferencesFile())["engine"], "fine");

    // Only the exact text "classic" selects classic: "Classic" and an empty value read as fine.
    for (auto [value, fine] : { std::pair { "fine", true }, std::pair { "classic", false }, std::pair { "Classic", true },
                                std::pair { "", true } })
    {
        restartWith (juce::String ("<prop><VALUE name=\"engine\" val=\"") + value + "\"/></prop>");
        EXPECT_EQ (ui->fineButton.getToggleState(), fine) << value;
    }
}

// The window's placement is kept when it changes, and offered again at the next start.
TEST_F (AppPreferences, TheWindowsPlacementIsKeptForTheNextStart)
{
    EXPECT_TRUE (model->preferences().windowPlacement().isEmpty());
    {
        juce::DocumentWindow window ("Varnel", juce::Colours::black, juce::DocumentWindow::allButtons);
        // The window shows the component without owning it, so the component can read the window's
        // placement.
        window.setContentNonOwned (component.get(), false);
        window.setVisible (true);
        window.setBounds (40, 50, 1100, 700);
        // The placement is taken on the component's timer; after these ticks it must already be in
        // memory and on disk.
        for (int tick = 0; tick < 25; ++tick)
            component->timerCallback();
        EXPECT_EQ (ui->preferences.getValue ("window"), window.getWindowStateAsString());
        EXPECT_EQ (onDisk (preferencesFile()), juce::PropertySet (ui->preferences).getAllProperties());
        // The content is taken out before the window goes, since the fixture still owns the
        // component.
        window.clearContentComponent();
    }
    const auto kept = ui->preferences.getValue ("window");
    destroy();
    build();
    EXPECT_EQ (model->preferences().windowPlacement(), kept);
    // Width and height stand in the kept string as "1100 700".
    EXPECT_TRUE (kept.contains ("1100 700")) << kept;
}

// A kept placement comes back exactly; one larger than the screen, as a damaged file may hold,
// is fitted to it.
TEST_F (AppPreferences, AKeptPlacementComesBackAndAHugeOneFitsTheScreen)
{
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    juce::DocumentWindow window ("Varnel", juce::Colours::black, juce::DocumentWindow::allButtons);
    // Resize limits up to 16384 each way, so the fitting below is not just these limits at work.
    window.setResizeLimits (MainContentComponent::minimumWidth, MainContentComponent::minimumHeight, 1 << 14, 1 << 14);

    restorePlacement (window, "40 50 1100 700");
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (40, 50, 1100, 700));

    // Sizes at the largest int, a position far off screen with a width too large, and a number
    // past any integer type.
    for (const char* kept : { "0 0 2147483647 2147483647", "-5000 -5000 40000 900", "0 0 99999999999999999999 700" })
    {
        restorePlacement (window, kept);
        EXPECT_TRUE (screen.contains (window.getBounds())) << kept << ": " << window.getBounds().toString();
    }
}

// The window says once that damaged preferences were set aside.
TEST_F (AppPreferences, TheWindowSaysOnceThatDamagedPreferencesWereSetAside)
{
    // Cleared first, so the message checked is the one this restart shows.
    dismissMessages();
    restartWith (juce::String ("not xml <at all"));
    pumpMessages();
    EXPECT_EQ (shownMessageTitle(), "Your settings");
    EXPECT_TRUE (shownMessageText().contains ("VarnelProperties-damaged.xml")) << shownMessageText();
    dismissMessages();
    pumpMessages();
    EXPECT_EQ (shownMessage(), nullptr) << "once";
}

namespace
{
class StoredPreferences : public ::testing::Test
{
protected:
    // Members are built in order: the folder, the storage inside it, the file, and its path as the
    // POSIX calls below take it.
    const ScratchFolder scratch;
    const juce::File storage = scratch.folder.getChildFile ("storage");
    const juce::File file = storage.getChildFile ("VarnelProperties.xml");
    const std::string path = file.getFullPathName().toStdString();
};
} // namespace

// A file that cannot be read is renamed beside it, kept as it was, and said once; the defaults
// stand and the next change writes a new file. Nothing blocks or overflows the stack.
TEST_F (StoredPreferences, ADamagedFileIsSetAsideAndSaidOnce)
{
    struct Case
    {
        const char* what;
        std::function<void()> place;
        const char* reason;
    };
    // Each case gets a writer of its own text; t is captured by value because the parameter ends
    // with the outer call.
    const auto text = [&] (juce::String t) { return [&, t] { ASSERT_TRUE (file.replaceWithText (t)); }; };
    const Case cases[] = {
        { "not XML", text ("not xml <at all"), "" },
        { "cut short", text ("<?xml version=\"1.0\"?>\n<prop>\n  <VALUE name=\"open\" val=\"/ho"), "" },
        { "nested 200000 deep", text (juce::String::repeatedString ("<a>", 200000)), "it nests deeper than 64 levels" },
        { "a processing instruction in the text", text ("<prop>x<?pi ?>y</prop>"), "it holds a processing instruction inside its document" },
        { "not UTF-8", [&] { ASSERT_TRUE (file.replaceWithData ("<prop>\xff\xff</prop>", 15)); }, "it is not UTF-8 text" },
        { "larger than a megabyte", text ("<prop><VALUE name=\"recent\" val=\"" + juce::String::repeatedString ("/x&#10;", 200000) + "\"/></prop>"),
          "it is larger than 1.0 MB" },
        { "a link to an endless device", [&] { ASSERT_EQ (::symlink ("/dev/zero", path.c_str()), 0); }, "it is not a regular file" },
        { "a dangling link", [&] { ASSERT_EQ (::symlink ("nowhere", path.c_str()), 0); }, "No such file or directory" },
        { "a FIFO", [&] { ASSERT_EQ (::mkfifo (path.c_str(), 0600), 0); }, "it is not a regular file" },
    };
    const auto aside = storage.getChildFile ("VarnelProperties-damaged.xml");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        storage.createDirectory();
        c.place();
        // For a link, its target is kept to compare with the link set aside.
        const auto before = file.isSymbolicLink() ? file.getLinkedTarget().getFullPathName() : juce::String();
        const bool regular = std::filesystem::is_regular_file (std::filesystem::symlink_status (path));
        // Content is read only from a regular file; reading a FIFO or /dev/zero would block or
        // never end.
        const auto content = regular ? file.loadFileAsString() : juce::String();

        Preferences preferences (storage);
        EXPECT_EQ (preferences.values().getValue ("open"), "");
        const auto notices = preferences.takeNotices();
        ASSERT_EQ (notices.size(), 1);
        EXPECT_TRUE (notices[0].startsWith ("The preferences in " + file.getFullPathName() + " could not be read (")) << notices[0];
        EXPECT_TRUE (notices[0].contains (c.reason)) << notices[0];
        EXPECT_TRUE (notices[0].endsWith ("they are kept as VarnelProperties-damaged.xml and the defaults are used.")) << notices[0];
        // Changes are kept, since the damaged file no longer stands where the new one is written.
        EXPECT_TRUE (preferences.changesKept());

        // A link is set aside as a link, so the aside name may be a link to a missing target.
        EXPECT_TRUE (aside.isSymbolicLink() || aside.exists());
        if (aside.isSymbolicLink())
        {
            EXPECT_EQ (aside.getLinkedTarget().getFullPathName(), before);
        }
        else if (regular)
        {
            EXPECT_EQ (aside.loadFileAsString(), content) << "kept as it was";
        }

        // The first change writes a new file; a second Preferences reads the chosen folder back
        // from it.
        preferences.outputChosen (scratch.folder.getChildFile ("out.wav"));
        EXPECT_TRUE (preferences.takeNotices().isEmpty()) << "said once";
        EXPECT_EQ (Preferences (storage).values().getValue ("save"), scratch.folder.getFullPathName());
        // Storage is removed so the next case starts with no file and no aside.
        ASSERT_TRUE (storage.deleteRecursively());
    }
}

// A second damaged file does not replace the first one set aside.
TEST_F (StoredPreferences, EveryDamagedFileIsKept)
{
    storage.createDirectory();
    for (const auto* damage : { "first <", "second <" })
    {
        ASSERT_TRUE (file.replaceWithText (damage));
        Preferences preferences (storage);
        // A write after each damaged read sets the damaged file aside before the next one is
        // placed.
        preferences.write();
    }
    EXPECT_EQ (storage.getChildFile ("VarnelProperties-damaged.xml").loadFileAsString(), "first <");
    // The second aside gets "(2)" in its name instead of replacing the first.
    EXPECT_EQ (storage.getChildFile ("VarnelProperties-damaged(2).xml").loadFileAsString(), "second <");
}

// A damaged file in storage that cannot be written stays as it was: never replaced, and said.
TEST_F (StoredPreferences, ADamagedFileThatCannotBeSetAsideIsNeverReplaced)
{
    storage.createDirectory();
    ASSERT_TRUE (file.replaceWithText ("damaged <"));
    const auto user = ::geteuid();
    ASSERT_TRUE (storage.setReadOnly (true));
    if (user == 0) // the superuser writes into read-only folders
    {
        ASSERT_EQ (::seteuid (65534), 0);
    }
    Preferences preferences (storage);
    preferences.outputChosen (scratch.folder.getChildFile ("out.wav"));
    // The effective user is switched back before the folder is made writable again.
    if (user == 0)
    {
        ASSERT_EQ (::seteuid (0), 0);
    }
    ASSERT_TRUE (storage.setReadOnly (false));

    EXPECT_FALSE (preferences.changesKept());
    const auto notices = preferences.takeNotices();
    ASSERT_EQ (notices.size(), 1);
    EXPECT_TRUE (notices[0].endsWith (" and could not be set aside: the defaults are used, and changes are not kept.")) << notices[0];
    // Even with the folder writable again, this instance does not write over the damaged file it
    // could not set aside.
    preferences.engineModeChosen (EngineMode::classic);
    EXPECT_EQ (file.loadFileAsString(), "damaged <");
    // Only the damaged file is in storage: neither an aside nor a temporary file was made.
    EXPECT_EQ (storage.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

// Read-only storage: every change stays in memory, and the window learns once that none is kept;
// once writing works again, changes are kept again.
TEST_F (StoredPreferences, StorageThatCannotBeWrittenIsSaidOnce)
{
    Preferences preferences (storage);
    // Written first, so a file exists and changes are kept before the folder is locked.
    preferences.write();
    ASSERT_TRUE (preferences.changesKept());

    const auto user = ::geteuid();
    ASSERT_TRUE (storage.setReadOnly (true));
    if (user == 0) // the superuser writes into read-only folders
    {
        ASSERT_EQ (::seteuid (65534), 0);
    }
    preferences.outputChosen (scratch.folder.getChildFile ("a/out.wav"));
    // Two failed writes, but one notice below.
    preferences.outputChosen (scratch.folder.getChildFile ("b/out.wav"));
    if (user == 0)
    {
        ASSERT_EQ (::seteuid (0), 0);
    }
    ASSERT_TRUE (storage.setReadOnly (false));

    EXPECT_FALSE (preferences.changesKept());
    EXPECT_EQ (preferences.values().getValue ("save"), scratch.folder.getChildFile ("b").getFullPathName()) << "kept in memory";
    EXPECT_EQ (preferences.takeNotices(),
               juce::StringArray ("Changes to the preferences cannot be kept: " + file.getFullPathName() + " cannot be written."));
    EXPECT_TRUE (preferences.takeNotices().isEmpty());

    preferences.engineModeChosen (EngineMode::classic);
    // The first change once writing works again is written, with every value held in memory, the
    // "save" of b included.
    EXPECT_TRUE (preferences.changesKept());
    EXPECT_EQ (Preferences (storage).values().getValue ("save"), scratch.folder.getChildFile ("b").getFullPathName());
}
