#include "PendingOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr int mostLinksFollowed = 40; // as the system's own path lookup

std::string quoted (const juce::File& file)
{
    return "'" + file.getFullPathName().toStdString() + "'";
}

std::string reasonFor (int error)
{
    return juce::String (std::strerror (error)).toLowerCase().toStdString();
}

juce::File followLinks (juce::File file)
{
    for (int followed = 0; file.isSymbolicLink(); ++followed)
    {
        if (followed == mostLinksFollowed)
            throw PendingOutput::Unwritable { "too many levels of symbolic links" };
        file = file.getLinkedTarget();
    }
    return file;
}

// The superuser passes access() for any file: a file that nobody may write is read-only on
// purpose, and is left alone too.
bool mayWrite (const juce::File& file, mode_t mode)
{
    return ::access (file.getFullPathName().toRawUTF8(), W_OK) == 0 && (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

constexpr const char* descriptors = "/proc/self/fd";

std::string descriptorPath (int file)
{
    return std::string (descriptors) + "/" + std::to_string (file);
}

// A file in `folder` without a name, gone with the last descriptor of it unless it is given one;
// given one through /proc, so not made without it. -1 and errno otherwise.
int openUnnamed (const juce::File& folder, mode_t mode)
{
    if (::access (descriptors, X_OK) != 0)
    {
        errno = EOPNOTSUPP;
        return -1;
    }
    return ::open (folder.getFullPathName().toRawUTF8(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
}

// The filesystem has no files without a name; a kernel that has none says the folder is a folder.
bool noUnnamedFiles (int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}
} // namespace

PendingOutput::PendingOutput (const juce::File& output)
    : target (followLinks (output))
{
    if (target.isDirectory())
        throw Unwritable { "is a folder" };

    struct stat status {};
    existed = ::stat (target.getFullPathName().toRawUTF8(), &status) == 0;
    if (existed)
    {
        // A device or a pipe would be replaced by a plain file, not written to.
        if (! S_ISREG (status.st_mode))
            throw Unwritable { "not a regular file" };
        if (! mayWrite (target, status.st_mode))
            throw Unwritable { "permission denied" };
        existingPermissions = status.st_mode & 07777;
        hasOtherNames = status.st_nlink > 1;
    }

    if (! folder().isDirectory())
        throw Unwritable { "no such folder " + quoted (folder()) };

    // Never readable by more people than the output it will become; a new output as the umask says.
    const mode_t mode = existed ? S_IRUSR | S_IWUSR : 0666;
    file = openUnnamed (folder(), mode);
    if (file < 0 && noUnnamedFiles (errno))
    {
        const juce::File name = hiddenName();
        file = ::open (name.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (file >= 0)
            temporary = name;
    }
    if (file < 0)
        throw Unwritable { reasonFor (errno) };
    stream = std::make_unique<FileDescriptorOutputStream> (file);
}

PendingOutput::~PendingOutput()
{
    stream.reset();
    ::close (file);
    if (temporary != juce::File())
        temporary.deleteFile();
}

// Hidden, and named after the output so that a leftover (after a crash) says where it came from.
juce::File PendingOutput::hiddenName() const
{
    return folder().getNonexistentChildFile ("." + target.getFileNameWithoutExtension() + ".part-"
                                                 + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()),
                                             target.getFileExtension(), false);
}

// A name for the file without one: a link cannot replace the output, the rename after it can.
// Killed between the two, the render leaves this hidden file behind.
juce::File PendingOutput::linkedName() const
{
    const juce::File name = hiddenName();
    if (::linkat (AT_FDCWD, descriptorPath (file).c_str(), AT_FDCWD, name.getFullPathName().toRawUTF8(), AT_SYMLINK_FOLLOW) != 0)
        throw Unwritable { reasonFor (errno) };
    return name;
}

// A rename replaces the output in one step, so nothing can find it half written; but it would
// give the name a new file, splitting it from the output's other hard links. Such an output is
// overwritten in place instead, from the finished file: only a failure during that copy (a full
// disk) can still cut it short.
void PendingOutput::commit()
{
    if (hasOtherNames)
    {
        copyOverExisting();
        return;
    }
    if (existed && ::fchmod (file, existingPermissions) != 0)
        throw Unwritable { reasonFor (errno) };
    if (temporary == juce::File())
        temporary = linkedName();
    if (std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        throw Unwritable { reasonFor (errno) };
    temporary = juce::File();
}

void PendingOutput::copyOverExisting() const
{
    const int output = ::open (target.getFullPathName().toRawUTF8(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (output < 0)
        throw Unwritable { reasonFor (errno) };

    FileDescriptorOutputStream copy (output);
    char buffer[1 << 16];
    int readError = 0;
    for (off_t at = 0;;)
    {
        const ssize_t count = ::pread (file, buffer, sizeof buffer, at);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            readError = errno;
        if (count <= 0 || ! copy.write (buffer, (size_t) count))
            break;
        at += count;
    }
    const int closeError = ::close (output) == 0 ? 0 : errno;
    if (copy.getStatus().failed())
        throw Unwritable { copy.getStatus().getErrorMessage().toLowerCase().toStdString() };
    if (readError != 0 || closeError != 0)
        throw Unwritable { reasonFor (readError != 0 ? readError : closeError) };
}
