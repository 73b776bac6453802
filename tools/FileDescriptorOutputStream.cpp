#include "FileDescriptorOutputStream.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

bool FileDescriptorOutputStream::failed()
{
    if (status.wasOk())
        status = juce::Result::fail (std::strerror (errno));
    return false;
}

void FileDescriptorOutputStream::flush()
{
    if (::fsync (file) != 0)
        failed();
}

bool FileDescriptorOutputStream::setPosition (juce::int64 newPosition)
{
    if (::lseek (file, (off_t) newPosition, SEEK_SET) < 0)
        return failed();
    position = newPosition;
    return true;
}

bool FileDescriptorOutputStream::write (const void* data, size_t bytes)
{
    for (auto* next = static_cast<const char*> (data); bytes > 0;)
    {
        const ssize_t written = ::write (file, next, bytes);
        // A signal (which only sets a flag here) may cut a write short.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            errno = written == 0 ? EIO : errno; // a file that takes nothing would be written forever
            return failed();
        }
        next += written;
        bytes -= (size_t) written;
        position += written;
    }
    return true;
}
