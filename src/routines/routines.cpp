// The bodies of the five routines, of the load-time initialisation and of the
// release of the memory loads keep, which R calls when it is idle.
//
// Each body runs inside run_routine (routine_framing.hpp) and does its steps
// in a fixed order: the first step that fails ends the call with its error,
// and no later step runs. Argument checks therefore come in exactly the order
// below, and nothing is loaded, printed or written before every argument has
// passed.
#include "routines/routines.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "debug_dump/dump.hpp"
#include "loading/kept_memory.hpp"
#include "loading/load.hpp"
#include "r_interface/decode.hpp"
#include "r_interface/file_io.hpp"
#include "r_interface/r_values.hpp"
#include "r_to_yaml/format.hpp"
#include "routines/load_steps.hpp"
#include "routines/routine_framing.hpp"
#include "routines/text_errors.hpp"
#include "yaml_to_r/documents.hpp"
#include "yaml_to_r/handlers.hpp"

namespace quorvel {

namespace {

// ---- arguments --------------------------------------------------------------

Result<SEXP> require_character_argument(SEXP object, const char* name) {
  Result<SEXP> checked = require_character(object);
  // The underlying check does not know which argument it was given, so the name is put into its
  // error here; the object itself passes through unchanged.
  if (!checked) return with_argument_name(checked.take_error(), name);
  return checked;
}

Result<bool> decode_flag_argument(SEXP object, const char* name) {
  Result<bool> flag = decode_flag(object);
  if (!flag) return with_argument_name(flag.take_error(), name);
  return flag;
}

// What parse_yaml and read_yaml are asked for besides their text.
struct LoadFlags {
  bool multi = false;
  bool simplify = false;
  ReadRules rules;
};

// `version`: the YAML version whose types plain scalars are read by, "1.2"
// or "1.1"; true for "1.1".
Result<bool> decode_version(SEXP version) {
  const char* message = "`version` must be \"1.2\" or \"1.1\"";
  if (TYPEOF(version) != STRSXP || XLENGTH(version) != 1)
    return CallError::message(ErrorClass::Argument, message);
  Result<DecodedString> text = decode_string_element(version, 0);
  if (!text) return text.take_error();
  if (!text.value().is_na && text.value().text == "1.1") return true;
  if (!text.value().is_na && text.value().text == "1.2") return false;
  return CallError::message(ErrorClass::Argument, message);
}

// The arguments the two loading routines share, checked in this order: the
// text or path (`source`, named `source_name`) is a character vector, then
// `multi`, `simplify`, `merge` and `version`.
Result<LoadFlags> decode_load_arguments(SEXP source, const char* source_name, SEXP multi_argument,
                                        SEXP simplify_argument, SEXP merge_argument,
                                        SEXP version_argument) {
  if (Result<SEXP> checked = require_character_argument(source, source_name); !checked)
    return checked.take_error();
  Result<bool> multi = decode_flag_argument(multi_argument, "multi");
  if (!multi) return multi.take_error();
  Result<bool> simplify = decode_flag_argument(simplify_argument, "simplify");
  if (!simplify) return simplify.take_error();
  Result<bool> merge = decode_flag_argument(merge_argument, "merge");
  if (!merge) return merge.take_error();
  Result<bool> yaml_1_1 = decode_version(version_argument);
  if (!yaml_1_1) return yaml_1_1.take_error();
  return LoadFlags{multi.value(), simplify.value(), ReadRules{merge.value(), yaml_1_1.value()}};
}

// ---- the routines -----------------------------------------------------------

// `source_name`: NULL, or the name of the file or connection read_yaml read
// `text` from, which its parse and value errors then name as they name a file.
Result<SEXP> parse_yaml(SEXP text, SEXP multi_argument, SEXP simplify_argument, SEXP handlers,
                        SEXP merge_argument, SEXP version_argument, SEXP source_name) {
  Result<LoadFlags> flags = decode_load_arguments(text, "text", multi_argument, simplify_argument,
                                                  merge_argument, version_argument);
  if (!flags) return flags.take_error();
  Result<HandlerTablePtr> table = build_handler_table(handlers);
  if (!table) return table.take_error().classed_if_unset(ErrorClass::Argument);
  if (XLENGTH(text) == 0) return R_NilValue;
  std::string joined;
  Result<std::string_view> source = decode_text(text, joined);
  if (!source) return source.take_error().classed_if_unset(ErrorClass::Argument);
  Result<SEXP> value = load_and_convert(source.value(), flags.value().multi, flags.value().simplify,
                                        table.value().get(), flags.value().rules);
  if (value || source_name == R_NilValue) return value;
  Result<std::string> name = decode_single_string(source_name, "source_name");
  if (!name) return name.take_error();
  return naming_source_file(value.take_error(), name.value());
}

// `limit`: the most bytes the file may hold, decompressed (input_limit.hpp).
Result<SEXP> read_yaml(SEXP path, SEXP multi_argument, SEXP simplify_argument, SEXP handlers,
                       SEXP merge_argument, SEXP version_argument, SEXP limit) {
  Result<LoadFlags> flags = decode_load_arguments(path, "path", multi_argument, simplify_argument,
                                                  merge_argument, version_argument);
  if (!flags) return flags.take_error();
  Result<std::string> path_text = decode_single_string(path, "path");
  if (!path_text) return path_text.take_error().classed_if_unset(ErrorClass::Argument);
  Result<HandlerTablePtr> table = build_handler_table(handlers);
  if (!table) return table.take_error().classed_if_unset(ErrorClass::Argument);
  Result<std::size_t> most = decode_input_limit(limit);
  if (!most) return most.take_error();
  Result<std::string> contents = read_text_file(path_text.value(), most.value());
  if (!contents) return contents.take_error();
  Result<SEXP> value =
      load_and_convert(contents.value(), flags.value().multi, flags.value().simplify,
                       table.value().get(), flags.value().rules);
  if (!value) return naming_source_file(value.take_error(), path_text.value());
  return value;
}

// format_yaml's text of `value` in `formatted`, and the part of it that is
// returned: a single document goes without its "---" line.
Result<std::string_view> format_yaml_text(SEXP value, SEXP multi_argument, SEXP width_argument,
                                          std::optional<TextSink>& formatted) {
  Result<bool> multi = decode_flag_argument(multi_argument, "multi");
  if (!multi) return multi.take_error();
  Result<WidthLimit> width = decode_width(width_argument);
  if (!width) return width.take_error();
  // A single document is returned without its "---" line, so its text may
  // run four bytes longer.
  const std::size_t text_limit = kMaxFormattedBytes + (multi.value() ? 0 : 4);
  Result<TextSink> text_sink = format_documents(value, multi.value(), width.value(), text_limit);
  if (!text_sink) return text_sink.take_error().classed_if_unset(ErrorClass::Format);
  formatted.emplace(std::move(text_sink.value()));
  std::string_view text = formatted->view();
  if (!multi.value() && text.substr(0, 4) == "---\n") text.remove_prefix(4);
  if (text.size() > kMaxFormattedBytes) return formatted_text_too_long();
  return text;
}

Result<SEXP> format_yaml(SEXP value, SEXP multi_argument, SEXP width_argument) {
  std::optional<TextSink> formatted;
  Result<std::string_view> text =
      format_yaml_text(value, multi_argument, width_argument, formatted);
  if (!text) return text.take_error();
  return release_result(make_string(text.value()));
}

// The bytes format_yaml would return, as a double, without making its string:
// the writer's own work alone, for the benchmarks (bench/targets_bench.R).
Result<SEXP> formatted_length(SEXP value, SEXP multi_argument, SEXP width_argument) {
  std::optional<TextSink> formatted;
  Result<std::string_view> text =
      format_yaml_text(value, multi_argument, width_argument, formatted);
  if (!text) return text.take_error();
  Result<ProtectedObject> out = allocate_vector(REALSXP, 1);
  if (!out) return out.take_error();
  REAL(out.value().get())[0] = static_cast<double>(text.value().size());
  return out.value().release();
}

Result<SEXP> write_yaml(SEXP value, SEXP path, SEXP multi_argument, SEXP width_argument,
                        SEXP append_argument) {
  Result<bool> multi = decode_flag_argument(multi_argument, "multi");
  if (!multi) return multi.take_error();
  Result<bool> append = decode_flag_argument(append_argument, "append");
  if (!append) return append.take_error();
  std::optional<std::string> path_text;
  // NULL leaves `path_text` empty, and that is what later selects the console instead of a file.
  if (path != R_NilValue) {
    if (TYPEOF(path) != STRSXP)
      return CallError::message(ErrorClass::Argument,
                                "`path` must be NULL or a single, non-missing string");
    Result<std::string> decoded = decode_single_string(path, "path");
    if (!decoded) return decoded.take_error().classed_if_unset(ErrorClass::Argument);
    path_text.emplace(std::move(decoded.value()));
  }
  Result<WidthLimit> width = decode_width(width_argument);
  if (!width) return width.take_error();
  // The whole text is formatted before any output starts, so a value that cannot be formatted
  // leaves an existing file as it was and prints nothing.
  Result<TextSink> formatted = format_documents(value, multi.value(), width.value());
  if (!formatted) return formatted.take_error().classed_if_unset(ErrorClass::Format);
  TextSink& text = formatted.value();
  // Unlike format_yaml, a leading "---\n" is kept here; a single document only gains a final
  // newline.
  if (!multi.value()) text.push_back('\n');
  Status written = path_text ? write_text_file(*path_text, text.view(), append.value())
                             : print_to_console(text.view());
  if (!written) return written.take_error();
  // This is the caller's own object, which was never on the protection list here, so it needs no
  // release_result.
  return value;
}

Result<SEXP> dbg_yaml(SEXP text) {
  if (Result<SEXP> checked = require_character_argument(text, "text"); !checked)
    return checked.take_error();
  if (XLENGTH(text) == 0) return R_NilValue;
  std::string joined;
  Result<std::string_view> source = decode_text(text, joined);
  if (!source) return source.take_error().classed_if_unset(ErrorClass::Argument);
  // The routine takes no flags of its own: it always loads in multi mode and dumps all the roots
  // it gets.
  LoadOptions options;
  options.multi = true;
  options.early_resolution = true;
  LoadedDocuments documents;
  Status loaded = load_text(source.value(), options, documents);
  if (!loaded) return loaded.take_error();
  // The dump is completed in memory first, so a syntax error in a later document prints nothing of
  // the earlier ones.
  std::string dump = render_debug_dump(documents.roots);
  dump += '\n';
  Status printed = print_to_console(dump);
  if (!printed) return printed.take_error();
  return R_NilValue;
}

// The memory loads keep for the next one, released: the bytes, as a double.
Result<SEXP> release_kept_memory() {
  double released = static_cast<double>(release_kept_load_memory());
  Result<ProtectedObject> out = allocate_vector(REALSXP, 1);
  if (!out) return out.take_error();
  REAL(out.value().get())[0] = released;
  return out.value().release();
}

Result<SEXP> initialise() {
  // Both symbols are installed before either global is set, so a failure leaves both globals
  // untouched. The failed word already holds an unwind token, which is passed on as such so that
  // R's own error continues.
  NativeResult keys = install_symbol("yaml_keys");
  if (native_result_failed(keys)) return CallError::r_unwind(native_result_object(keys));
  NativeResult tag = install_symbol("yaml_tag");
  if (native_result_failed(tag)) return CallError::r_unwind(native_result_object(tag));
  quorvel_sym_yaml_keys = native_result_object(keys);
  quorvel_sym_yaml_tag = native_result_object(tag);
  return R_NilValue;
}

}  // namespace

}  // namespace quorvel

extern "C" {

NativeResult parse_yaml_body(SEXP text, SEXP multi, SEXP simplify, SEXP handlers, SEXP merge,
                             SEXP version, SEXP source_name) {
  return quorvel::run_routine([&] {
    return quorvel::parse_yaml(text, multi, simplify, handlers, merge, version, source_name);
  });
}

NativeResult read_yaml_body(SEXP path, SEXP multi, SEXP simplify, SEXP handlers, SEXP merge,
                            SEXP version, SEXP limit) {
  return quorvel::run_routine(
      [&] { return quorvel::read_yaml(path, multi, simplify, handlers, merge, version, limit); });
}

NativeResult format_yaml_body(SEXP value, SEXP multi, SEXP width) {
  return quorvel::run_routine([&] { return quorvel::format_yaml(value, multi, width); });
}

NativeResult formatted_length_body(SEXP value, SEXP multi, SEXP width) {
  return quorvel::run_routine([&] { return quorvel::formatted_length(value, multi, width); });
}

NativeResult write_yaml_body(SEXP value, SEXP path, SEXP multi, SEXP width, SEXP append) {
  return quorvel::run_routine(
      [&] { return quorvel::write_yaml(value, path, multi, width, append); });
}

NativeResult dbg_yaml_body(SEXP text) {
  return quorvel::run_routine([&] { return quorvel::dbg_yaml(text); });
}

NativeResult release_kept_memory_body(void) {
  return quorvel::run_routine([] { return quorvel::release_kept_memory(); });
}

NativeResult initialise_body(void) {
  return quorvel::run_routine([] { return quorvel::initialise(); });
}

}  // extern "C"
