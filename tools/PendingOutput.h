#pragma once
#include <juce_core/juce_core.h>

#include <memory>
#include <string>
#include <sys/types.h>

// The file a render goes into until it has succeeded: hidden beside the output, removed unless
// committed, so that a failed or interrupted render leaves an existing output as it was.
class PendingOutput
{
public:
    // Thrown when the output cannot be written; `reason` is one line.
    struct Unwritable
    {
        std::string reason;
    };

    // Through symbolic links, dangling ones too, the file they lead to is the output. An
    // existing output must be a regular file this user may write.
    explicit PendingOutput (const juce::File& output);
    ~PendingOutput();

    // Where the render is written until it is committed.
    juce::File folder() const { return temporary.getParentDirectory(); }

    // Hands the stream to a writer, which then owns it; it stays usable while the writer lives.
    juce::FileOutputStream* releaseStream() { return stream.release(); }

    // Puts the finished file in the output's place, keeping an existing output's permission bits
    // and its other hard links. Call once the writer is closed.
    void commit();

private:
    void copyOverExisting() const;

    juce::File target, temporary;
    std::unique_ptr<juce::FileOutputStream> stream;
    bool existed = false;
    mode_t existingPermissions = 0;
    bool hasOtherNames = false; // the existing output has more than one hard link
    bool committed = false;

    JUCE_DECLARE_NON_COPYABLE (PendingOutput)
};
