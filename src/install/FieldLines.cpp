/*
 * Writes and reads tab-separated record lines. FieldLine escapes every field but the first, and
 * SplitFields splits on tabs and unescapes every field. CompleteLines keeps only lines ended by a
 * line feed, so a record cut off mid-write is dropped rather than read in part.
 */
#include "install/FieldLines.h"

#include <cstdint>

namespace install {

namespace {

std::string Escape(const std::string& value) {
    std::string out;
    for (char c : value) {
        switch (c) {
            case '\t': out += "%09"; break;
            case '\n': out += "%0A"; break;
            case '\r': out += "%0D"; break;
            case '%': out += "%25"; break;
            default: out += c;
        }
    }
    return out;
}

std::string Unescape(const std::string& value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        // A "%" with fewer than two characters after it is kept as it is; an unknown code such as
        // "%41" is copied whole, and its three characters are skipped together.
        if (value[i] == '%' && i + 2 < value.size()) {
            std::string hex = value.substr(i + 1, 2);
            if (hex == "09") out += '\t';
            else if (hex == "0A") out += '\n';
            else if (hex == "0D") out += '\r';
            else if (hex == "25") out += '%';
            else out += value.substr(i, 3);
            i += 2;
        } else {
            out += value[i];
        }
    }
    return out;
}

}  // namespace

std::string FieldLine(std::initializer_list<std::string> fields) {
    std::string text;
    bool first = true;
    for (const std::string& f : fields) {
        text += first ? f : "\t" + Escape(f);
        first = false;
    }
    return text + "\n";
}

std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> fields;
    size_t pos = 0;
    for (;;) {
        size_t tab = line.find('\t', pos);
        fields.push_back(Unescape(line.substr(pos, tab == std::string::npos ? std::string::npos : tab - pos)));
        if (tab == std::string::npos) return fields;
        pos = tab + 1;
    }
}

std::vector<std::string> CompleteLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    // Example: "a\nb\nc" gives "a" and "b"; "c" has no line feed and is left out.
    for (size_t lf; (lf = text.find('\n', pos)) != std::string::npos; pos = lf + 1) {
        lines.push_back(text.substr(pos, lf - pos));
    }
    return lines;
}

int64_t FieldNumber(const std::string& field) {
    if (field.empty()) return 0;
    size_t i = field[0] == '-' ? 1 : 0;
    // More than 18 characters, sign included, gives 0, which keeps value within int64_t; so does a
    // lone "-".
    if (i == field.size() || field.size() > 18) return 0;
    int64_t value = 0;
    for (; i < field.size(); ++i) {
        if (field[i] < '0' || field[i] > '9') return 0;
        value = value * 10 + (field[i] - '0');
    }
    return field[0] == '-' ? -value : value;
}

}  // namespace install
