/*
 * Splits a stream into lines through one 64 KiB buffer that fill() refills a chunk at a time.
 * next() copies each line into line_, stopping the copy at MAX_SPECTRUM_LINE but still consuming
 * the rest of the line, so the next line starts after its newline. head() peeks at the unconsumed
 * buffer without moving at_, and rest() drains the buffer and then the stream into one string,
 * after which next() finds the end. A single put-back flag lets a parser read the current line
 * once more.
 */
#include "spectra/line_reader.h"

#include <cerrno>
#include <istream>

#include "masstools/spectra.h"

namespace masstools::detail {

namespace {

constexpr std::size_t CHUNK = 1 << 16;

bool is_control(unsigned char c)
{
    return (c < 0x20 && c != '\t') || c == 0x7f;
}

}  // namespace

LineReader::LineReader(std::istream& in) : in_(in), buffer_(CHUNK) {}

bool LineReader::fill()
{
    // Cleared so that a failed read reports its own errno rather than a stale one; EIO stands in
    // when badbit is set without errno.
    errno = 0;
    in_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    if (in_.bad() && read_error_ == 0)
        read_error_ = errno != 0 ? errno : EIO;
    at_ = 0;
    end_ = static_cast<std::size_t>(in_.gcount());
    return end_ > 0;
}

bool LineReader::next()
{
    if (put_back_) {
        put_back_ = false;
        return true;
    }
    line_.clear();
    too_long_ = false;
    binary_ = false;
    bool any = false;
    for (;;) {
        if (at_ == end_ && !fill())
            break;
        any = true;
        const char* first = buffer_.data() + at_;
        const char* last = buffer_.data() + end_;
        const char* stop = first;
        while (stop != last && *stop != '\n')
            ++stop;
        // line_ never grows past MAX_SPECTRUM_LINE, so this subtraction cannot wrap.
        const std::size_t room = MAX_SPECTRUM_LINE - line_.size();
        const std::size_t length = static_cast<std::size_t>(stop - first);
        if (length > room)
            too_long_ = true;
        line_.append(first, length < room ? length : room);
        at_ += length;
        if (stop != last) {
            ++at_;
            break;
        }
    }
    if (!any)
        return false;
    ++number_;
    // Only the first line is checked, so these bytes later in the file stay part of their line.
    if (number_ == 1 && line_.starts_with("\xEF\xBB\xBF"))  // a byte-order mark
        line_.erase(0, 3);
    if (!line_.empty() && line_.back() == '\r')
        line_.pop_back();
    for (const char c : line_)
        binary_ = binary_ || is_control(static_cast<unsigned char>(c));
    return true;
}

std::string_view LineReader::head()
{
    // Fills only before any line was read, so a format probe never drops bytes that are already
    // buffered.
    if (at_ == end_ && number_ == 0)
        fill();
    return {buffer_.data() + at_, end_ - at_};
}

std::string LineReader::rest()
{
    std::string text(buffer_.data() + at_, end_ - at_);
    while (fill())
        text.append(buffer_.data(), end_);
    at_ = end_;
    return text;
}

}  // namespace masstools::detail
