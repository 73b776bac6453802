#pragma once
#include "FileDescriptorOutputStream.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <string>
#include <sys/types.h>

// The file a render goes into until it has succeeded, so that a failed or interrupted render
// leaves an existing output as it was. It has no name until it is committed, and goes with the
// process however that ends, killed included; where the filesystem has no files without a name
// (some network and FUSE filesystems), it is hidden beside the output and removed unless
// committed.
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
    juce::File folder() const { return target.getParentDirectory(); }

    // Hands the stream to a writer, which then owns it; the file stays open while this lives.
    FileDescriptorOutputStream* releaseStream() { return stream.release(); }

    // Puts the finished file in the output's place, keeping an existing output's permission bits
    // and its other hard links. Call once the writer is closed.
    void commit();

private:
    juce::File hiddenName() const;
    juce::File linkedName() const;
    void copyOverExisting() const;

    juce::File target;
    juce::File temporary; // the name the file has until the commit; none when it has none
    int file = -1;
    std::unique_ptr<FileDescriptorOutputStream> stream;
    bool existed = false;
    mode_t existingPermissions = 0;
    bool hasOtherNames = false; // the existing output has more than one hard link

    JUCE_DECLARE_NON_COPYABLE (PendingOutput)
};
