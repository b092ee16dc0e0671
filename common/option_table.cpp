/*
 * Scans argv against a table of OptionEntry, and turns the same table into the short and long help
 * text. next() reads each argument in turn. It passes a cluster such as -hv to short_option and a
 * --name to long_option. cluster_ keeps the place inside a cluster across calls, and index_ moves
 * past each argument once it is used up. end and both error paths set finished_, and from then on
 * next() returns that status.
 */
#include "option_table.h"

#include <algorithm>

namespace masstools::cli {

namespace {

ScanResult found(const OptionEntry* entry, const char* arg, bool long_form = false)
{
    return {ScanStatus::option, entry, arg, long_form};
}

// Control bytes in a typed name would break the message over lines or drive the
// terminal; they show as '?'.
std::string printable(std::string_view text)
{
    std::string shown(text);
    std::replace_if(
        shown.begin(), shown.end(),
        [](char ch) { return static_cast<unsigned char>(ch) < 0x20 || ch == '\x7f'; }, '?');
    return shown;
}

}  // namespace

OptionScanner::OptionScanner(int argc, char* const argv[], std::span<const OptionEntry> table,
                             std::FILE* err)
    : argc_(argc), argv_(argv), table_(table), err_(err)
{
}

ScanResult OptionScanner::next()
{
    if (finished_ != ScanStatus::option)
        return {finished_, nullptr, nullptr};
    if (cluster_ != nullptr)
        return short_option();
    if (index_ >= argc_)
        return end();

    const char* a = argv_[index_];
    if (a == nullptr || a[0] != '-')
        return end();
    if (a[1] == '-') {
        // Only an exact "--" is consumed as the end of options; "--x" goes to long_option.
        if (a[2] == '\0') {
            ++index_;
            return end();
        }
        return long_option(a);
    }
    cluster_ = a + 1;
    return short_option();
}

ScanResult OptionScanner::short_option()
{
    const char c = *cluster_++;
    // A lone "-" is consumed and recorded. The end of a cluster never reaches this point, because
    // the cluster is closed when its last letter is taken.
    if (c == '\0') {  // a lone "-"
        ++index_;
        ended_at_dash_ = true;
        return end();
    }

    const OptionEntry* entry = find_letter(c);
    if (entry == nullptr)
        return short_error();

    if (entry->arg == OptionArg::none) {
        if (*cluster_ == '\0') {
            ++index_;
            cluster_ = nullptr;
        }
        return found(entry, nullptr);
    }

    // The argument is the rest of the cluster or else the whole next argument, even one starting
    // with '-'. A "-t" that comes last on the line is an error.
    ++index_;
    const char* arg = nullptr;
    if (*cluster_ != '\0')
        arg = cluster_;
    else if (index_ < argc_)
        arg = argv_[index_++];
    else
        return short_error();
    cluster_ = nullptr;
    return found(entry, arg);
}

ScanResult OptionScanner::long_option(const char* text)
{
    // The name ends at the first '=': "--ppm=5" gives name "ppm" and argument "5". Without '=',
    // equals is npos and the name is the whole word.
    const std::string_view word = text + 2;
    const std::size_t equals = word.find('=');
    const std::string_view name = word.substr(0, equals);

    const OptionEntry* entry = find_long(name);
    if (entry == nullptr)
        return long_error(nullptr, "unknown option '--", name, "'");

    if (entry->arg == OptionArg::none) {
        if (equals != std::string_view::npos)
            return long_error(entry, "option '--", name, "' takes no argument");
        ++index_;
        return found(entry, nullptr, true);
    }

    ++index_;
    // Points just past the '=' in the original text, so "--ppm=" gives an empty argument.
    if (equals != std::string_view::npos)
        return found(entry, text + 2 + equals + 1, true);
    // A separate value is taken as it is, even if it begins with a dash.
    if (index_ < argc_)
        return found(entry, argv_[index_++], true);
    return long_error(entry, "option '--", name, "' needs an argument");
}

const OptionEntry* OptionScanner::find_letter(char letter) const
{
    for (const OptionEntry& entry : table_)
        if (entry.letter != 0 && entry.letter == letter)
            return &entry;
    return nullptr;
}

const OptionEntry* OptionScanner::find_long(std::string_view name) const
{
    for (const OptionEntry& entry : table_)
        if (!entry.long_name.empty() && entry.long_name == name)
            return &entry;
    return nullptr;
}

ScanResult OptionScanner::end()
{
    cluster_ = nullptr;
    finished_ = ScanStatus::end;
    return {ScanStatus::end, nullptr, nullptr};
}

ScanResult OptionScanner::short_error()
{
    // The wording of earlier versions, which scripts may match.
    std::fputs("Command line option: Invalid argument\n", err_);
    cluster_ = nullptr;
    finished_ = ScanStatus::error;
    return {ScanStatus::error, nullptr, nullptr};
}

ScanResult OptionScanner::long_error(const OptionEntry* entry, const char* before,
                                     std::string_view name, const char* after)
{
    // argv[0] names the program when it is present and not empty; otherwise the word "program" is
    // used.
    const std::string_view program = argc_ > 0 && argv_[0] != nullptr && argv_[0][0] != '\0'
                                         ? argv_[0]
                                         : "program";
    std::string line = printable(program) + ": " + before + printable(name) + after + "\n";
    std::fputs(line.c_str(), err_);
    finished_ = ScanStatus::error;
    return {ScanStatus::error, entry, nullptr};
}

std::string format_option_help(std::span<const OptionEntry> table, int indent, int width)
{
    std::string text;
    for (const OptionEntry& entry : table) {
        // Unlike format_long_help, this skips entries that have no help text.
        if (entry.help.empty())
            continue;
        std::string head;
        if (entry.letter != 0) {
            head = {'-', entry.letter};
        } else {
            head = "--";
            head += entry.long_name;
        }
        if (!entry.arg_name.empty()) {
            head += ' ';
            head += entry.arg_name;
        }
        text.append(static_cast<std::size_t>(std::max(indent, 0)), ' ');
        text += head;
        const std::size_t column = static_cast<std::size_t>(std::max(width, 0));
        // Pads to width: the head "-t tol" with width 12 gets 6 blanks, and a head as long as
        // width or longer still gets one blank.
        text.append(head.size() < column ? column - head.size() : 1, ' ');
        text += entry.help;
        text += '\n';
    }
    return text;
}

std::string format_long_help(std::span<const OptionEntry> table, int width)
{
    const std::size_t column = static_cast<std::size_t>(std::max(width, 0));
    std::string text;
    for (std::size_t first = 0; first < table.size(); ++first) {
        const std::string_view group = table[first].group;
        bool seen = false;
        // An entry whose group already appeared earlier is skipped, so each heading is written
        // once, at its first member. Earlier entries are rescanned for every entry.
        for (std::size_t k = 0; k < first; ++k)
            seen = seen || table[k].group == group;
        if (seen)
            continue;
        text += '\n';
        text += group;
        text += ":\n";
        // No entry before first can share the group, or it would have been seen, so the search
        // starts at first.
        for (const OptionEntry& entry : table.subspan(first)) {
            if (entry.group != group)
                continue;
            std::string head = "  ";
            // The letter column is four characters, either "  -t" or four blanks, so long names
            // line up: "  -t, --tolerance=tol" and "      --ppm=X".
            head += entry.letter != 0 ? std::string{'-', entry.letter} : "  ";
            if (!entry.long_name.empty()) {
                head += entry.letter != 0 ? ", --" : "  --";
                head += entry.long_name;
                if (!entry.arg_name.empty())
                    head += '=';
            } else if (!entry.arg_name.empty()) {
                // A letter-only option with an argument gets a blank instead of '=', as in "  -t
                // tol".
                head += ' ';
            }
            head += entry.arg_name;
            text += head;
            text.append(head.size() < column ? column - head.size() : 1, ' ');
            // Every entry is listed here, even when both texts are empty, using long_help if it
            // has one and help otherwise.
            text += entry.long_help.empty() ? entry.help : entry.long_help;
            if (!entry.choices.empty()) {
                text += ": ";
                text += masstools::choice_list(entry.choices);
                text += '.';
            }
            text += '\n';
        }
    }
    return text;
}

}  // namespace masstools::cli
