#include "AppFixture.h"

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
        EXPECT_EQ (ui->preferences.getAllProperties().getAllKeys(), juce::StringArray ({ "open", "save" }));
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

    ui->fileChosen (first);
    EXPECT_EQ (ui->preferences.getValue ("open"), first.getParentDirectory().getFullPathName());
    EXPECT_EQ (ui->preferences.getValue ("save"), first.getParentDirectory().getFullPathName());

    ui->fileChosen (second);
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
    ui->fileChosen (elsewhere);
    EXPECT_EQ (ui->preferences.getValue ("save"), elsewhere.getParentDirectory().getFullPathName());
}
