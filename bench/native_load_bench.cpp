// Native load benchmark: our full load into node trees next to libyaml's bare
// event parsing of the same bytes, and our parser's events alone (so that the
// loader's share of the load shows).
//
// For every corpus file the two are run alternately several times (so that
// machine noise hits both alike; a small file many times in each run) and the medians are reported
// as MB/s. The ratio is the median of the runs' own ratios, each of a load and the libyaml parse
// right after it (with their spread, the lowest and highest, from at least five runs): on a shared
// machine whose speed changes from second to second, the two halves of a pair see the same machine,
// the medians of two separate series need not. Memory is measured in a child process per file (this
// program run again with --memory), so that one file's peak does not hide another's: the arena
// bytes reserved by the trees and the growth of the peak resident set during the load, both
// relative to the input size.
//
// libyaml is used only here, through its public event API. This is a
// benchmark, not a test: nothing in it asserts, and it is never run by ctest.
//
//   native_load_bench [--runs N] FILE...
#include <yaml.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "loading/load.hpp"
#include "loading/parser.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// The whole file, read straight into a string of its size (no second buffer
// that would inflate the peak resident set).
std::string read_file(const char* path) {
  FILE* file = std::fopen(path, "rb");
  std::string text;
  bool read = file != nullptr && std::fseek(file, 0, SEEK_END) == 0;
  long size = read ? std::ftell(file) : -1;
  if (size >= 0 && std::fseek(file, 0, SEEK_SET) == 0) {
    text.resize(static_cast<std::size_t>(size));
    read = std::fread(&text[0], 1, text.size(), file) == text.size();
  } else {
    read = false;
  }
  if (file != nullptr) std::fclose(file);
  if (!read) {
    std::fprintf(stderr, "cannot read %s\n", path);
    std::exit(2);
  }
  return text;
}

// Seconds for one full load with every document (multi), or -1 on failure.
double time_quorvel_load(const std::string& text, std::size_t* arena_reserved,
                         std::size_t* arena_used) {
  quorvel::LoadOptions options;
  options.multi = true;
  auto started = Clock::now();
  quorvel::LoadedDocuments documents;
  std::string error;
  bool loaded = quorvel::load_yaml_documents(text, options, documents, error);
  double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  if (!loaded) {
    std::fprintf(stderr, "quorvel: %s\n", error.c_str());
    return -1;
  }
  if (arena_reserved != nullptr) *arena_reserved = documents.arena.bytes_reserved();
  if (arena_used != nullptr) *arena_used = documents.arena.bytes_used();
  return seconds;
}

// Seconds for our parser alone to report every event (no trees), or -1: the
// difference to the full load is the loader's own cost.
double time_quorvel_events(const std::string& text) {
  auto started = Clock::now();
  quorvel::Parser parser(text);
  quorvel::ParseEvent event;
  bool more = true;
  while (more && parser.next(event)) more = event.kind != quorvel::EventKind::StreamEnd;
  double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  if (more) {
    std::fprintf(stderr, "quorvel parser: %s\n",
                 quorvel::format_parse_error(parser.error()).c_str());
    return -1;
  }
  return seconds;
}

// Seconds for libyaml to report every event of the text, or -1 on failure.
double time_libyaml_events(const std::string& text, std::size_t* event_count) {
  auto started = Clock::now();
  yaml_parser_t parser;
  if (!yaml_parser_initialize(&parser)) return -1;
  yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text.data()),
                               text.size());
  std::size_t events = 0;
  bool done = false;
  bool failed = false;
  while (!done) {
    yaml_event_t event;
    if (!yaml_parser_parse(&parser, &event)) {
      failed = true;
      break;
    }
    done = event.type == YAML_STREAM_END_EVENT;
    ++events;
    yaml_event_delete(&event);
  }
  yaml_parser_delete(&parser);
  double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  if (failed) {
    std::fprintf(stderr, "libyaml: parse error after %zu events\n", events);
    return -1;
  }
  if (event_count != nullptr) *event_count = events;
  return seconds;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"), or 0.
long status_kilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  std::size_t length = std::strlen(field);
  while (std::getline(status, line))
    if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
      return std::atol(line.c_str() + length + 1);
  return 0;
}

// Child mode: load the file once and print "<arena bytes reserved> <arena bytes
// used> <peak RSS growth bytes>".
int memory_probe(const char* path) {
  std::string text = read_file(path);
  // Reset the peak to the current resident set (Linux: "5" to clear_refs), so
  // that the peak below is reached during the load; the input is resident.
  if (FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", clear);
    std::fclose(clear);
  }
  long before = status_kilobytes("VmRSS");
  std::size_t reserved = 0, used = 0;
  if (time_quorvel_load(text, &reserved, &used) < 0) return 1;
  long peak = status_kilobytes("VmHWM");
  std::printf("%zu %zu %ld\n", reserved, used, (peak - before) * 1024);
  return 0;
}

bool measure_memory(const char* self, const char* path, double& reserved_ratio, double& used_ratio,
                    double& rss_ratio, std::size_t input_bytes) {
  std::string command = std::string("'") + self + "' --memory '" + path + "'";
  FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) return false;
  unsigned long long reserved = 0, used = 0;
  long long rss = 0;
  int fields = std::fscanf(child, "%llu %llu %lld", &reserved, &used, &rss);
  if (pclose(child) != 0 || fields != 3) return false;
  reserved_ratio = static_cast<double>(reserved) / input_bytes;
  used_ratio = static_cast<double>(used) / input_bytes;
  rss_ratio = static_cast<double>(rss) / input_bytes;
  return true;
}

}  // namespace

// The spread of the paired ratios (their lowest and highest) is reported
// beside their median, from at least this many runs.
constexpr int kLeastRuns = 5;

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--memory") == 0) return memory_probe(argv[2]);
  int runs = 7;
  std::vector<const char*> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
      runs = std::max(kLeastRuns, std::atoi(argv[++i]));
    else
      files.push_back(argv[i]);
  }
  if (files.empty()) {
    std::fprintf(stderr, "usage: %s [--runs N] FILE...\n", argv[0]);
    return 2;
  }
  std::printf("%-18s %6s %8s %10s %10s %10s %7s %11s %8s %8s %8s\n", "file", "MB", "events",
              "load MB/s", "parse MB/s", "libyaml", "ratio", "spread", "reserved", "used", "rss");
  int status = 0;
  for (const char* path : files) {
    std::string text = read_file(path);
    double megabytes = text.size() / 1e6;
    std::vector<double> ours, parser_only, theirs, paired;
    std::size_t events = 0;
    bool failed = false;
    // A small file is loaded many times per run, so that each run lasts long
    // enough for the clock (about 4 MB of text a run); one untimed load of
    // each kind first warms the heap and the caches.
    const int repeats = static_cast<int>(std::max<std::size_t>(1, (4u << 20) / (text.size() + 1)));
    auto repeated = [repeats](auto once) {
      double total = 0;
      for (int i = 0; i < repeats; ++i) {
        double seconds = once();
        if (seconds < 0) return -1.0;
        total += seconds;
      }
      return total / repeats;
    };
    auto load_once = [&text] { return time_quorvel_load(text, nullptr, nullptr); };
    auto libyaml_once = [&text, &events] { return time_libyaml_events(text, &events); };
    auto parse_once = [&text] { return time_quorvel_events(text); };
    failed = load_once() <= 0 || libyaml_once() <= 0 || parse_once() <= 0;
    for (int run = 0; run < runs && !failed; ++run) {
      double load = repeated(load_once);
      double libyaml = repeated(libyaml_once);
      double parse = repeated(parse_once);
      failed = load <= 0 || parse <= 0 || libyaml <= 0;
      ours.push_back(load);
      parser_only.push_back(parse);
      theirs.push_back(libyaml);
      if (!failed) paired.push_back(libyaml / load);
    }
    const char* base = std::strrchr(path, '/');
    base = base != nullptr ? base + 1 : path;
    if (failed) {
      std::printf("%-18s failed\n", base);
      status = 1;
      continue;
    }
    double our_speed = megabytes / median(ours);
    double parser_speed = megabytes / median(parser_only);
    double their_speed = megabytes / median(theirs);
    double reserved_ratio = -1, used_ratio = -1, rss_ratio = -1;
    measure_memory(argv[0], path, reserved_ratio, used_ratio, rss_ratio, text.size());
    double lowest = *std::min_element(paired.begin(), paired.end());
    double highest = *std::max_element(paired.begin(), paired.end());
    std::printf("%-18s %6.1f %8zu %10.1f %10.1f %10.1f %6.2fx %5.2f-%5.2f %7.2fx %7.2fx %7.2fx\n",
                base, megabytes, events, our_speed, parser_speed, their_speed, median(paired),
                lowest, highest, reserved_ratio, used_ratio, rss_ratio);
    std::fflush(stdout);
  }
  return status;
}
