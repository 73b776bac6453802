#include "PendingOutput.h"

#include <algorithm>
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
// A signal (which only sets a flag here) may cut a write short.
bool writeAll (int file, const char* bytes, int count)
{
    while (count > 0)
    {
        const ssize_t written = ::write (file, bytes, (size_t) count);
        if (written < 0 && errno != EINTR)
            return false;
        bytes += std::max ((ssize_t) 0, written);
        count -= (int) std::max ((ssize_t) 0, written);
    }
    return count == 0;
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

    const juce::File folder = target.getParentDirectory();
    if (! folder.isDirectory())
        throw Unwritable { "no such folder " + quoted (folder) };

    // Hidden, and named after the output so that a leftover (after a crash) says where it came from.
    temporary = folder.getNonexistentChildFile ("." + target.getFileNameWithoutExtension() + ".part-"
                                                    + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()),
                                                target.getFileExtension(), false);
    auto file = std::make_unique<juce::FileOutputStream> (temporary);
    if (file->failedToOpen())
        throw Unwritable { file->getStatus().getErrorMessage().toLowerCase().toStdString() };
    stream = std::move (file);
    // Never readable by more people than the output it will become.
    if (existed)
        ::chmod (temporary.getFullPathName().toRawUTF8(), existingPermissions | S_IRUSR | S_IWUSR);
}

PendingOutput::~PendingOutput()
{
    stream.reset();
    if (! committed)
        temporary.deleteFile();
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
        temporary.deleteFile();
    }
    else
    {
        const auto from = temporary.getFullPathName(), to = target.getFullPathName();
        if ((existed && ::chmod (from.toRawUTF8(), existingPermissions) != 0)
            || std::rename (from.toRawUTF8(), to.toRawUTF8()) != 0)
            throw Unwritable { std::strerror (errno) };
    }
    committed = true;
}

void PendingOutput::copyOverExisting() const
{
    juce::FileInputStream finished (temporary);
    if (! finished.openedOk())
        throw Unwritable { "cannot read back " + quoted (temporary) };
    const int file = ::open (target.getFullPathName().toRawUTF8(), O_WRONLY | O_TRUNC);
    if (file < 0)
        throw Unwritable { std::strerror (errno) };

    char buffer[1 << 16];
    bool written = true;
    for (int count; written && (count = finished.read (buffer, sizeof buffer)) > 0;)
        written = writeAll (file, buffer, count);
    written = written && finished.isExhausted();
    const int error = errno;
    if (::close (file) != 0 && written)
        throw Unwritable { std::strerror (errno) };
    if (! written)
        throw Unwritable { std::strerror (error) };
}
