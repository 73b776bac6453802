#include "AppFixture.h"
#include "WindowPlacement.h"

#include <csignal>
#include <sys/resource.h>

using namespace app_test;

namespace
{
class AppPreferences : public AppTest
{
protected:
    juce::File preferencesFile() const { return storage.getChildFile ("VarnelProperties.xml"); }

    // Restarts the component on the given file content (none: no file).
    void restartWith (const std::optional<juce::String>& content)
    {
        destroy();
        preferencesFile().deleteFile();
        if (content)
        {
            storage.createDirectory();
            preferencesFile().replaceWithText (*content);
        }
        build();
    }

    juce::File fileIn (const juce::String& subfolder)
    {
        const auto dir = folder.getChildFile (subfolder);
        dir.createDirectory();
        return wavFile (subfolder + "/tone.wav");
    }
};
} // namespace

TEST_F (AppPreferences, WithoutAReadableFileOpenIsTheWorkingFolderAndSaveIsEmpty)
{
    const auto workingFolder = juce::File::getCurrentWorkingDirectory().getFullPathName();

    for (const auto& content : { std::optional<juce::String>(), std::optional<juce::String> ("not xml <at all") })
    {
        SCOPED_TRACE (content ? "unreadable file" : "no file");
        restartWith (content);
        EXPECT_EQ (juce::PropertySet (ui->preferences).getAllProperties().getAllKeys(), juce::StringArray ({ "open", "save" }));
        EXPECT_EQ (ui->preferences.getValue ("open"), workingFolder);
        EXPECT_EQ (ui->preferences.getValue ("save"), "");

        destroy();
        EXPECT_EQ (preferencesFile().loadFileAsString(),
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                   "<prop>\r\n"
                   "  <VALUE name=\"open\" val=\"" + workingFolder + "\"/>\r\n"
                   "  <VALUE name=\"save\" val=\"\"/>\r\n"
                   "</prop>\r\n");
        build();
    }
}

TEST_F (AppPreferences, OpenFollowsEveryOpenedFileAndSaveOnlyTheFirst)
{
    const auto first = fileIn ("first"), second = fileIn ("second"), third = fileIn ("third");

    fileChosen (first);
    EXPECT_EQ (ui->preferences.getValue ("open"), first.getParentDirectory().getFullPathName());
    EXPECT_EQ (ui->preferences.getValue ("save"), first.getParentDirectory().getFullPathName());

    fileChosen (second);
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
    EXPECT_FALSE (ui->preferences.containsKey ("save"));

    destroy();
    const auto written = juce::parseXML (preferencesFile());
    ASSERT_NE (written, nullptr);
    EXPECT_EQ (written->getNumChildElements(), 1);
    EXPECT_EQ (written->getChildElement (0)->getStringAttribute ("name"), "open");

    build();
    fileChosen (elsewhere);
    EXPECT_EQ (ui->preferences.getValue ("save"), elsewhere.getParentDirectory().getFullPathName());
}

namespace
{
// The preferences file as the next run would read it.
juce::StringPairArray onDisk (const juce::File& file)
{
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
    for (const auto* sub : { "streams", "saves" })
        folder.getChildFile (sub).createDirectory();

    struct Step
    {
        const char* what;
        std::function<void()> action;
        const char* key;
        juce::File expected;
    };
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
                   pumpMessages();
               },
               "save", folder.getChildFile ("saves") } })
    {
        SCOPED_TRACE (step.what);
        step.action();
        EXPECT_EQ (ui->preferences.getValue (step.key), step.expected.getFullPathName());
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
    ASSERT_GT (before.length(), 100);

    {
        rlimit original {};
        ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &original), 0);
        rlimit limited = original;
        limited.rlim_cur = 100;
        const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &limited), 0);
        load (second);
        ::setrlimit (RLIMIT_FSIZE, &original);
        std::signal (SIGXFSZ, previousHandler);
    }
    EXPECT_EQ (ui->preferences.getValue ("open"), second.getParentDirectory().getFullPathName()) << "kept in memory";
    EXPECT_EQ (preferencesFile().loadFileAsString(), before);
    EXPECT_EQ (storage.findChildFiles (juce::File::findFiles, false).size(), 1) << "no temporary file left";

    load (third);
    EXPECT_EQ (onDisk (preferencesFile()), juce::PropertySet (ui->preferences).getAllProperties()) << "the next change writes again";
}

// The engine mode chosen with the "fine" switch is on disk at once and selected again at the
// next start, for the files loaded then; a value that is no mode reads as fine, the default.
TEST_F (AppPreferences, TheEngineModeIsKeptAndSelectedAgainAtStart)
{
    EXPECT_TRUE (ui->fineButton.getToggleState());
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
        window.setContentNonOwned (component.get(), false);
        window.setVisible (true);
        window.setBounds (40, 50, 1100, 700);
        for (int tick = 0; tick < 25; ++tick)
            component->timerCallback();
        EXPECT_EQ (ui->preferences.getValue ("window"), window.getWindowStateAsString());
        EXPECT_EQ (onDisk (preferencesFile()), juce::PropertySet (ui->preferences).getAllProperties());
        window.clearContentComponent();
    }
    const auto kept = ui->preferences.getValue ("window");
    destroy();
    build();
    EXPECT_EQ (model->preferences().windowPlacement(), kept);
    EXPECT_TRUE (kept.contains ("1100 700")) << kept;
}

// A kept placement comes back exactly; one larger than the screen, as a damaged file may hold,
// is fitted to it.
TEST_F (AppPreferences, AKeptPlacementComesBackAndAHugeOneFitsTheScreen)
{
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    juce::DocumentWindow window ("Varnel", juce::Colours::black, juce::DocumentWindow::allButtons);
    window.setResizeLimits (MainContentComponent::minimumWidth, MainContentComponent::minimumHeight, 1 << 14, 1 << 14);

    restorePlacement (window, "40 50 1100 700");
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (40, 50, 1100, 700));

    for (const char* kept : { "0 0 2147483647 2147483647", "-5000 -5000 40000 900" })
    {
        restorePlacement (window, kept);
        EXPECT_TRUE (screen.contains (window.getBounds())) << kept << ": " << window.getBounds().toString();
    }
}
