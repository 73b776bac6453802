#include "ScratchFolder.h"
#include "SingleInstance.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <sys/stat.h>

namespace
{
class SingleInstanceTest : public ::testing::Test
{
protected:
    // A later start's hand-over, which waits for the copy running, whose side is told on this
    // (the message) thread: run elsewhere while this thread delivers messages.
    bool handOverFromAnotherStart (const juce::StringArray& files)
    {
        auto handed = std::async (std::launch::async, [&] { return SingleInstance (storage.folder).handOver (files); });
        while (handed.wait_for (std::chrono::milliseconds (0)) != std::future_status::ready)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        return handed.get();
    }

    juce::File runningFile() const { return storage.folder.getChildFile ("running"); }

    juce::ScopedJuceInitialiser_GUI juceInit;
    ScratchFolder storage;
};
} // namespace

// The first copy takes what a later start hands over; once it has ended, a start runs itself.
TEST_F (SingleInstanceTest, ALaterStartHandsItsFilesToTheCopyRunning)
{
    std::vector<juce::StringArray> received;
    {
        SingleInstance running (storage.folder);
        ASSERT_TRUE (running.listen());
        running.onFiles = [&] (const juce::StringArray& files) { received.push_back (files); };
        struct stat info {};
        ASSERT_EQ (::stat (runningFile().getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_EQ (info.st_mode & 0777, 0600u) << "only its user may read the secret";

        EXPECT_TRUE (handOverFromAnotherStart ({ "/music/a song.mp3" }));
        EXPECT_TRUE (handOverFromAnotherStart ({}));
        ASSERT_EQ (received.size(), 2u);
        EXPECT_EQ (received[0], juce::StringArray ({ "/music/a song.mp3" }));
        EXPECT_TRUE (received[1].isEmpty()) << "only to the front";
    }
    EXPECT_FALSE (runningFile().exists());
    EXPECT_FALSE (handOverFromAnotherStart ({ "/music/b.mp3" }));
}

// A file left by a copy that was killed, or one whose secret is wrong, hands nothing over: the
// start runs itself, and the copy running ignores what it was not meant to take.
TEST_F (SingleInstanceTest, AStaleOrForgedFileHandsNothingOver)
{
    juce::StreamingSocket closed;
    ASSERT_TRUE (closed.createListener (0, "127.0.0.1"));
    const int unusedPort = closed.getBoundPort();
    closed.close();
    for (const auto& content : { juce::String (unusedPort) + " secret", juce::String ("not a port"), juce::String() })
    {
        ASSERT_TRUE (runningFile().replaceWithText (content));
        EXPECT_FALSE (handOverFromAnotherStart ({ "/music/a.mp3" })) << content;
    }

    SingleInstance running (storage.folder);
    ASSERT_TRUE (running.listen());
    int taken = 0;
    running.onFiles = [&] (const juce::StringArray&) { ++taken; };
    const auto port = juce::StringArray::fromTokens (runningFile().loadFileAsString(), " ", {})[0];
    ASSERT_TRUE (runningFile().replaceWithText (port + " forged"));
    EXPECT_FALSE (handOverFromAnotherStart ({ "/music/a.mp3" }));
    EXPECT_EQ (taken, 0);
}
