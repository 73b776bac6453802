#include "Preferences.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

namespace
{
class RecentFiles : public ::testing::Test
{
protected:
    juce::Array<juce::File> songs (std::initializer_list<int> numbers) const
    {
        juce::Array<juce::File> files;
        for (const auto number : numbers)
            files.add (song (number));
        return files;
    }

    juce::File song (int number) const { return scratch.folder.getChildFile ("songs/" + juce::String (number) + ".wav"); }

    const ScratchFolder scratch;
    const juce::File storage = scratch.folder.getChildFile ("storage");
};
} // namespace

TEST_F (RecentFiles, LatestFirstOnceEachUpToTen)
{
    for (int i = 0; i < 12; ++i)
        scratch.file ("songs/" + juce::String (i) + ".wav", "audio " + juce::String (i));

    Preferences preferences (storage);
    EXPECT_TRUE (preferences.recentFiles().isEmpty());

    for (int i = 0; i < 12; ++i)
        preferences.fileOpened (song (i));
    EXPECT_EQ (preferences.recentFiles(), songs ({ 11, 10, 9, 8, 7, 6, 5, 4, 3, 2 }));

    preferences.fileOpened (song (5));
    EXPECT_EQ (preferences.recentFiles(), songs ({ 5, 11, 10, 9, 8, 7, 6, 4, 3, 2 })) << "moved up, not repeated";

    preferences.fileOpened (song (0));
    preferences.fileOpened (song (0));
    EXPECT_EQ (preferences.recentFiles(), songs ({ 0, 5, 11, 10, 9, 8, 7, 6, 4, 3 }));
}

// Kept across runs; a file that is gone is left out of the list while it is gone, and a line of
// the file that names no file (edited by hand) is ignored.
TEST_F (RecentFiles, KeptBetweenRunsListingOnlyFilesThatExist)
{
    for (int i = 0; i < 3; ++i)
        Preferences (storage).fileOpened (scratch.file ("songs/" + juce::String (i) + ".wav", "audio"));
    EXPECT_EQ (Preferences (storage).recentFiles(), songs ({ 2, 1, 0 }));

    ASSERT_TRUE (song (1).deleteFile());
    EXPECT_EQ (Preferences (storage).recentFiles(), songs ({ 2, 0 }));
    scratch.file ("songs/1.wav", "back");
    EXPECT_EQ (Preferences (storage).recentFiles(), songs ({ 2, 1, 0 }));

    const auto settings = storage.getChildFile ("VarnelProperties.xml");
    auto xml = juce::parseXML (settings);
    ASSERT_NE (xml, nullptr);
    juce::PropertySet edited;
    edited.restoreFromXml (*xml);
    edited.setValue ("recent", "songs/2.wav\n\n" + song (0).getFullPathName() + "\nnot a path at all");
    ASSERT_TRUE (settings.replaceWithText (edited.createXml ("prop")->toString()));
    EXPECT_EQ (Preferences (storage).recentFiles(), songs ({ 0 }));
}

// Only the lines up to the tenth path are read: a list of a hundred thousand lines (hand-made or
// damaged) is as quick to start with as one of ten.
TEST_F (RecentFiles, AHundredThousandLinesGiveTheirFirstPaths)
{
    for (int i = 0; i < 12; ++i)
        scratch.file ("songs/" + juce::String (i) + ".wav", "audio");
    juce::StringArray lines;
    for (int i = 0; i < 100000; ++i)
        lines.add (i % 1000 == 999 ? song ((i / 1000) % 12).getFullPathName() : juce::String ("x"));

    juce::PropertySet edited;
    edited.setValue ("recent", lines.joinIntoString ("\n"));
    storage.createDirectory();
    ASSERT_TRUE (storage.getChildFile ("VarnelProperties.xml").replaceWithText (edited.createXml ("prop")->toString()));
    EXPECT_EQ (Preferences (storage).recentFiles(), songs ({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }));
}
