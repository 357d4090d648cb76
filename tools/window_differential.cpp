// The differential run of the edit's read back: seeded random edits of
// real-looking YAML files, each edited text read by its window (as the edit's
// check reads it, editing/read_window.hpp) and read whole, the two trees
// compared. Any difference is printed with the seed, the original and the
// edited text; the counts go to standard output as one line of name=value
// pairs.
//
//   window-differential [edits] [seed]      (defaults: 1000000, 1)
//
// The native tests run a seeded sample of it (window_differential.hpp).
// The files hold block mappings and sequences (indented and indentless),
// plain, quoted, flow and block scalars of every header form (chomping,
// indentation indicators, header comments), explicit and empty keys, comment,
// blank and whitespace-only lines at every column, tabs, CRLF or CR line
// ends, a byte order mark, "---", "..." and a second document. The edits are
// what the edit makes and more: lines of new entries and items at every
// column, put in at line starts; whole lines taken away; a line changed; a
// few random bytes put in or taken out anywhere.
#include "window_differential.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "editing/read_window.hpp"
#include "editing/source_map.hpp"
#include "loading/load.hpp"

namespace quorvel {
namespace {

using Random = std::mt19937_64;

std::size_t below(Random& random, std::size_t n) {
  return n == 0 ? 0 : static_cast<std::size_t>(random() % n);
}
bool chance(Random& random, int percent) { return static_cast<int>(below(random, 100)) < percent; }

template <typename T>
const T& pick(Random& random, const std::vector<T>& from) {
  return from[below(random, from.size())];
}

// ---- real-looking files ---------------------------------------------------

class FileWriter {
 public:
  explicit FileWriter(Random& random) : random_(random) {}

  std::string file() {
    out_.clear();
    if (chance(random_, 3)) out_ += "\xEF\xBB\xBF";
    if (chance(random_, 10)) out_ += "# file comment\n";
    if (chance(random_, 15)) out_ += chance(random_, 50) ? "---\n" : "--- # start\n";
    depth_budget_ = 4;
    if (chance(random_, 80)) {
      mapping(0, 2 + below(random_, 6));
    } else {
      sequence(0, 2 + below(random_, 6));
    }
    noise(0);
    if (chance(random_, 8)) out_ += "...\n";
    if (chance(random_, 8)) out_ += "---\nother: 1\n";
    if (chance(random_, 5) && !out_.empty() && out_.back() == '\n') out_.pop_back();
    return line_ends(out_);
  }

  // The lines of one new child: an entry of a mapping at `column`, or an
  // item of a sequence there.
  std::string child(std::size_t column, bool entry) {
    out_.clear();
    depth_budget_ = 2;
    if (entry) {
      mapping_entry(column);
    } else {
      sequence_item(column);
    }
    return out_;
  }

  // Line ends as a file may have them: mostly LF, some CRLF, a few CR.
  std::string line_ends(const std::string& text) {
    int style = static_cast<int>(below(random_, 100));
    if (style < 80) return text;
    const char* end = style < 96 ? "\r\n" : "\r";
    std::string converted;
    for (char c : text) {
      if (c == '\n') {
        converted += end;
      } else {
        converted += c;
      }
    }
    return converted;
  }

 private:
  void indent(std::size_t column) { out_.append(column, ' '); }

  // Comment, blank and whitespace-only lines at any column, now and then.
  void noise(std::size_t column) {
    while (chance(random_, 25)) {
      switch (below(random_, 6)) {
        case 0:
          out_ += "\n";
          break;
        case 1:
          out_.append(below(random_, column + 8), ' ');
          out_ += "\n";
          break;
        case 2:
          out_.append(below(random_, column + 8), ' ');
          out_ += "# note\n";
          break;
        case 3:
          indent(column);
          out_ += "# about the next\n";
          break;
        case 4:
          out_.append(below(random_, 4), ' ');
          out_ += "\t\n";
          break;
        default:
          out_.append(column + 2 + below(random_, 6), ' ');
          out_ += "# deep\n";
          break;
      }
    }
  }

  std::string key() {
    static const std::vector<std::string> keys = {
        "name", "image", "a",  "b", "c", "port", "env", "'quoted'", "\"dq\"", "k",  "x y",
        "null", "~",     "on", "1", "2", "a",    "b",   "dup",      "dup",    "-k", "n"};
    return pick(random_, keys);
  }

  // A scalar that ends its line (value position): its text, which may run
  // over the lines after it at `column` + 2 or deeper.
  void scalar(std::size_t column) {
    const std::size_t inner = column + 2;
    switch (below(random_, 14)) {
      case 0:
        out_ += "plain value";
        break;
      case 1:
        out_ += "'single ''q'''";
        break;
      case 2:
        out_ += "\"double \\t q\"";
        break;
      case 3:
        out_ += "[x, {y: z}, 3]";
        break;
      case 4:
        out_ += "[x,\n";
        indent(inner);
        out_ += "y]";
        break;
      case 5:
        out_ += "plain\n";
        indent(inner);
        out_ += "continued";
        break;
      case 6:
        out_ += "'quoted\n";
        indent(inner);
        out_ += "over lines'";
        break;
      case 7:
        out_ += "42";
        break;
      case 8:
        out_ += "";
        break;
      case 9:
        out_ += "value  # trailing";
        break;
      default:
        block_scalar(column);
        return;
    }
    out_ += "\n";
  }

  void block_scalar(std::size_t column) {
    static const std::vector<std::string> styles = {"|", ">"};
    static const std::vector<std::string> chomps = {"", "-", "+"};
    std::string header = pick(random_, styles);
    std::size_t extra = 0;
    std::string digit;
    if (chance(random_, 30)) {
      extra = 1 + below(random_, 3);
      digit = std::to_string(extra);
    }
    std::string chomp = pick(random_, chomps);
    header += chance(random_, 50) ? digit + chomp : chomp + digit;
    if (chance(random_, 15)) header += chance(random_, 50) ? " # header" : "\t# x|+";
    out_ += header + "\n";
    const std::size_t inner = column + (extra != 0 ? extra : 2);
    const std::size_t lines = 1 + below(random_, 3);
    for (std::size_t i = 0; i < lines; ++i) {
      switch (below(random_, 7)) {
        case 0:
          out_ += "\n";
          break;
        case 1:
          out_.append(inner + below(random_, 3), ' ');
          out_ += "\n";
          break;
        case 2:
          indent(inner);
          out_ += "  indented text\n";
          break;
        case 3:
          indent(inner);
          out_ += "# not a comment\n";
          break;
        default:
          indent(inner);
          out_ += "text line\n";
          break;
      }
    }
    if (chance(random_, 30)) {
      indent(inner);
      out_ += "last\n";
    }
    while (chance(random_, 30)) {
      out_ += chance(random_, 50) ? "\n" : std::string(below(random_, inner + 3), ' ') + "\n";
    }
  }

  void mapping_entry(std::size_t column) {
    indent(column);
    int form = static_cast<int>(below(random_, 100));
    if (form < 4) {
      out_ += "? " + key() + "\n";
      indent(column);
      out_ += ": ";
      scalar(column);
      return;
    }
    if (form < 6) {
      out_ += ": ";
      scalar(column);
      return;
    }
    out_ += key() + ":";
    if (depth_budget_ > 0 && chance(random_, 35)) {
      --depth_budget_;
      out_ += chance(random_, 10) ? " # comment\n" : "\n";
      noise(column + 2);
      if (chance(random_, 60)) {
        mapping(column + 2, 1 + below(random_, 4));
      } else {
        sequence(chance(random_, 40) ? column : column + 2, 1 + below(random_, 4));
      }
      ++depth_budget_;
      return;
    }
    out_ += " ";
    scalar(column);
  }

  void sequence_item(std::size_t column) {
    indent(column);
    out_ += "-";
    if (depth_budget_ > 0 && chance(random_, 25)) {
      --depth_budget_;
      if (chance(random_, 50)) {
        // A compact mapping: its first entry on the '-' line.
        out_ += " ";
        std::size_t before = out_.size();
        mapping_entry(column + 2);
        out_.erase(before, column + 2);
        if (chance(random_, 60)) mapping(column + 2, below(random_, 3));
      } else {
        out_ += "\n";
        mapping(column + 2, 1 + below(random_, 3));
      }
      ++depth_budget_;
      return;
    }
    out_ += chance(random_, 5) ? "\n" : " ";
    if (out_.back() == '\n') return;
    scalar(column);
  }

  void mapping(std::size_t column, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      noise(column);
      mapping_entry(column);
    }
  }

  void sequence(std::size_t column, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      noise(column);
      sequence_item(column);
    }
  }

  Random& random_;
  std::string out_;
  int depth_budget_ = 0;
};

// ---- edits ----------------------------------------------------------------

std::vector<std::size_t> line_starts(std::string_view text) {
  std::vector<std::size_t> starts{0};
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\n' || (text[at] == '\r' && (at + 1 == text.size() || text[at + 1] != '\n')))
      starts.push_back(at + 1);
  }
  return starts;
}

std::string edit(Random& random, FileWriter& writer, const std::string& original) {
  std::vector<std::size_t> starts = line_starts(original);
  const bool crlf = original.find("\r\n") != std::string::npos;
  const bool cr = !crlf && original.find('\r') != std::string::npos;
  auto ends_like_file = [&](std::string lines) {
    if (!crlf && !cr) return lines;
    std::string converted;
    for (char c : lines) {
      if (c == '\n') {
        converted += crlf ? "\r\n" : "\r";
      } else {
        converted += c;
      }
    }
    return converted;
  };
  std::string edited = original;
  const std::size_t count = 1 + (chance(random, 20) ? below(random, 3) : 0);
  for (std::size_t round = 0; round < count; ++round) {
    starts = line_starts(edited);
    const std::size_t line = pick(random, starts);
    switch (below(random, 6)) {
      case 0:
      case 1: {
        // New lines of a child at a line start, at a column a child stands at.
        const std::size_t column = 2 * below(random, 4);
        edited.insert(line, ends_like_file(writer.child(column, chance(random, 70))));
        break;
      }
      case 2: {
        // Whole lines taken away.
        std::size_t k = below(random, starts.size());
        std::size_t until = std::min(starts.size() - 1, k + 1 + below(random, 3));
        std::size_t from = starts[k];
        std::size_t to = until < starts.size() ? starts[until] : edited.size();
        if (to > from) edited.erase(from, to - from);
        break;
      }
      case 3: {
        // A line replaced by another.
        std::size_t k = below(random, starts.size());
        std::size_t from = starts[k];
        std::size_t to = k + 1 < starts.size() ? starts[k + 1] : edited.size();
        static const std::vector<std::string> lines = {
            "x: 1\n", "  y: 2\n", "- z\n",  "  - w\n", "# c\n",   "    # deep\n",
            "\n",     "   \n",    "? k\n",  ": v\n",   "  : v\n", "\xEF\xBB\xBF\n",
            "...\n",  "---\n",    "k: |\n", "  |2\n"};
        edited.replace(from, to - from, ends_like_file(pick(random, lines)));
        break;
      }
      case 4: {
        // A few bytes put in anywhere.
        static const std::vector<std::string> bytes = {" ",  "\n",  "#",  ":", "- ",           "\t",
                                                       "x",  "'",   "\"", "[", "\xEF\xBB\xBF", "&a",
                                                       "*a", "!t ", "|",  "\r"};
        std::size_t at = below(random, edited.size() + 1);
        edited.insert(at, pick(random, bytes));
        break;
      }
      default: {
        // A few bytes taken out anywhere.
        if (edited.empty()) break;
        std::size_t at = below(random, edited.size());
        edited.erase(at, 1 + below(random, std::min<std::size_t>(4, edited.size() - at)));
        break;
      }
    }
  }
  return edited;
}

// ---- the comparison -------------------------------------------------------

bool same_tag(const YamlTag* a, const YamlTag* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return *a == *b;
}

// Whether two loaded trees are the same, as the conversion to R sees them.
bool same_tree(const YamlNode& a, const YamlNode& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case NodeKind::Representation:
      return a.text() == b.text() && a.style() == b.style() && same_tag(a.tag(), b.tag());
    case NodeKind::Value:
      return a.scalar_kind() == b.scalar_kind() && a.text() == b.text();
    case NodeKind::Sequence:
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i)
        if (!same_tree(a.item(i), b.item(i))) return false;
      return true;
    case NodeKind::Mapping:
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i)
        if (!same_tree(a.entry(i).key, b.entry(i).key) ||
            !same_tree(a.entry(i).value, b.entry(i).value))
          return false;
      return true;
    case NodeKind::Tagged:
      return same_tag(a.tag(), b.tag()) && same_tree(*a.inner(), *b.inner());
    default:
      return true;
  }
}

std::string shown(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c >= 0x7f) {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02X", c);
      out += code;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

bool same_loaded_tree(const YamlNode& a, const YamlNode& b) { return same_tree(a, b); }

DifferentialCounts run_window_differential(std::uint64_t edits, std::uint64_t seed, bool print) {
  Random random(seed);
  FileWriter writer(random);
  std::uint64_t originals = 0, not_yaml = 0, unchanged = 0, windowed = 0, whole = 0,
                whole_fails = 0, differences = 0;
  std::string original;
  SourceMap map;
  LoadedDocuments loaded;
  bool usable = false;
  for (std::uint64_t n = 0; n < edits; ++n) {
    // A few edits of each file.
    if (n % 8 == 0) {
      original = writer.file();
      map = SourceMap();
      loaded = LoadedDocuments();
      std::string error;
      LoadOptions options;
      SourceMapBuilder builder(original, map);
      options.observer = &builder;
      usable = load_yaml_documents(original, options, loaded, error);
      ++originals;
      if (!usable) ++not_yaml;
    }
    if (!usable) continue;
    const std::string edited = edit(random, writer, original);
    if (edited == original) {
      ++unchanged;
      continue;
    }
    LoadedDocuments by_window;
    ReadWindow used;
    if (read_by_window(map, loaded, edited, LoadOptions(), by_window, used) != WindowRead::Read) {
      ++whole;
      continue;
    }
    ++windowed;
    LoadedDocuments by_whole;
    std::string error;
    const bool read = load_yaml_documents(edited, LoadOptions(), by_whole, error);
    if (!read) ++whole_fails;
    if (!read || by_whole.roots.size() != 1 ||
        !same_loaded_tree(by_whole.roots[0], by_window.roots[0])) {
      ++differences;
      if (print)
        std::printf(
            "DIFFERENCE edit %llu seed %llu window %zu-%zu%s\n  original: %s\n  edited:   %s\n",
            static_cast<unsigned long long>(n), static_cast<unsigned long long>(seed), used.begin,
            used.end, read ? "" : (" whole read fails: " + error).c_str(), shown(original).c_str(),
            shown(edited).c_str());
    }
  }
  DifferentialCounts counts;
  counts.files = originals;
  counts.files_not_yaml = not_yaml;
  counts.unchanged = unchanged;
  counts.read_whole = whole;
  counts.read_by_window = windowed;
  counts.window_where_whole_fails = whole_fails;
  counts.differences = differences;
  return counts;
}

}  // namespace quorvel
