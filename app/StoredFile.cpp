#include "StoredFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace stored_file
{
namespace
{
Contents refused (const juce::String& problem)
{
    return { true, {}, problem };
}

struct Descriptor
{
    explicit Descriptor (int number) : number (number) {}
    ~Descriptor()
    {
        if (number >= 0)
            ::close (number);
    }
    Descriptor (const Descriptor&) = delete;
    Descriptor& operator= (const Descriptor&) = delete;

    const int number;
};
} // namespace

Contents read (const juce::File& file, juce::int64 mostBytes)
{
    const auto path = file.getFullPathName();
    struct stat link {};
    if (::lstat (path.toRawUTF8(), &link) != 0)
        return errno == ENOENT ? Contents {} : refused (std::strerror (errno));

    // Not blocking: opening a FIFO for reading would wait for a writer. The type is asked of
    // what was opened, so that nothing can be swapped in between.
    const Descriptor opened (::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (opened.number < 0)
        return refused (std::strerror (errno));
    struct stat status {};
    if (::fstat (opened.number, &status) != 0)
        return refused (std::strerror (errno));
    if (! S_ISREG (status.st_mode))
        return refused ("it is not a regular file");
    if (status.st_size > mostBytes)
        return refused ("it is larger than " + juce::File::descriptionOfSizeInBytes (mostBytes));

    // Read to the end, but never past the bound, whatever the size said.
    juce::MemoryBlock bytes ((size_t) mostBytes + 1);
    size_t got = 0;
    while (got < bytes.getSize())
    {
        const ssize_t count = ::read (opened.number, static_cast<char*> (bytes.getData()) + got, bytes.getSize() - got);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return refused (std::strerror (errno));
        if (count == 0)
            break;
        got += (size_t) count;
    }
    if (got > (size_t) mostBytes)
        return refused ("it is larger than " + juce::File::descriptionOfSizeInBytes (mostBytes));
    // The framework's parsers read past the end of a string of broken UTF-8 sequences.
    const auto* text = static_cast<const char*> (bytes.getData());
    if (! juce::CharPointer_UTF8::isValidString (text, (int) got))
        return refused ("it is not UTF-8 text");
    return { true, juce::String::fromUTF8 (text, (int) got), {} };
}
} // namespace stored_file
