#pragma once
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <vector>

// One running copy of the application per storage folder: the first to start listens on a local
// socket and writes its port, with a secret only this user can read, to a file in the folder; a
// later start (a file manager's "Open with", say) hands its files to that copy and ends, and the
// copy running brings its window to the front. [message thread]
class SingleInstance final : private juce::InterprocessConnectionServer
{
public:
    explicit SingleInstance (const juce::File& storageFolder);
    ~SingleInstance() override;

    // Hands the files (none: only to the front) to the copy already running; false when none
    // answers.
    bool handOver (const juce::StringArray& files);

    // Becomes the copy running: what later starts hand over comes to onFiles. False when no
    // socket could be opened or the file not written (later starts then run alone).
    bool listen();
    std::function<void (const juce::StringArray& files)> onFiles;

private:
    class Connection;

    juce::InterprocessConnection* createConnectionObject() override;
    // A start's message: its files, after the secret. Whether it was one.
    bool received (const juce::MemoryBlock& message);

    const juce::File file;
    juce::String secret;                                  // set before the server's thread starts
    std::vector<std::unique_ptr<Connection>> connections; // the server's thread's until it stops

    JUCE_DECLARE_NON_COPYABLE (SingleInstance)
};
