#pragma once

#include <string>
#include <string_view>

#include "model/GCodeArray.h"
#include "model/modal_state.h"

namespace pathwrangle {

/// What a piece of text between two line breaks is, for rewriting and measuring.
enum class LineKind {
  kEmpty,      ///< no character at all
  kComment,    ///< nothing but comments, blanks and tabs
  kDelimiter,  ///< a '%' program delimiter, kept as it is
  kVerbatim,   ///< code the tool must not rewrite (messages, quotes, parameters, expressions,
               ///< extended commands): kept as it is
  kWords,      ///< plain words, parsed into the line record
};

/// A piece read by CodeLineReader.
struct CodeLine {
  LineKind kind = LineKind::kEmpty;
  /// The line starts with the block-delete mark '/', to be kept before the rendered words.
  bool blockDelete = false;
  /// The code holds '#' or '[': parameters or expressions whose values the tool cannot move.
  bool parameters = false;
  /// The code holds LinuxCNC's polar words, '@' (the distance from the origin) and '^' (the
  /// angle), and is otherwise words, parameters or not: kept verbatim for the rewriting to
  /// place them.
  bool polar = false;
  /// For kWords: the code not parsed yet (see CodeLineReader::readMoreWords).
  std::string_view unparsed;
  /// For kComment: the RoutineMark the line is, or -1 (see routineMarkOf).
  std::int8_t mark = -1;
};

/// Sorts pieces into line kinds and parses plain code lines into a line record.
///
/// A ';' starts a comment that runs to the end of the line, and each '(' starts one that ends
/// at the next ')', or with the line when no ')' follows. Comments, and blanks and tabs before
/// the first word, are no words. Code is kept verbatim when it holds a double quote, two letters
/// in a row, '#', '[', '{', '@' or '^', or when its first word is M117 or M118 (messages).
class CodeLineReader {
 public:
  /// At most this many words of a line are held in the line record at a time.
  static constexpr std::size_t kWordsPerBatch = 4096;

  /// Classifies `piece`; for kWords the line record has been cleared and holds its first
  /// words, up to kWordsPerBatch of them. The views in the result stay valid until the next
  /// call of read().
  CodeLine read(std::string_view piece, GCodeArray* record);

  /// For a kWords line with words still unparsed: clears the record, parses the next batch of
  /// words into it and returns true. Returns false when the line has no more words.
  static bool readMoreWords(CodeLine* line, GCodeArray* record);

  /// From now on, plain lines of words are parsed with only the values that name modes (see
  /// GCodeArray::parsePlainModeWords): enough for factsOf(), for a caller that reads the other
  /// values from the text itself.
  void readModesOnly() { modesOnly_ = true; }

  /// The modal facts of a whole kWords line whose first batch is in `record`; later batches,
  /// if any, are parsed into `scratch`, and `line` and `record` are left as they were.
  static LineFacts factsOf(const CodeLine& line, const GCodeArray& record, GCodeArray* scratch);

 private:
  std::string codeScratch_;
  std::string upperScratch_;
  bool modesOnly_ = false;
};

/// Reads code lines as CodeLineReader does and follows the machine's modes through them.
class ModalLineReader {
 public:
  /// Classifies `piece` as CodeLineReader::read does; for a kWords line, enter() then takes
  /// it into the modal state. A comment line that marks a routine is entered at once.
  CodeLine read(std::string_view piece, GCodeArray* record) {
    CodeLine line = reader_.read(piece, record);
    if (line.mark >= 0) enterMark(line.mark);
    return line;
  }

  /// Enters the RoutineMark `mark` of a comment line.
  void enterMark(std::int8_t mark) {
    LineFacts facts;
    facts.mark = mark;
    state_.enter(facts);
  }

  /// Enters the kWords line `line` just read, whose first batch is in `record`: facts() and
  /// role() then describe it, until the next call. Returns role().
  const LineRole& enter(const CodeLine& line, const GCodeArray& record);

  /// Enters a line of parameters or expressions, kept out of the line record, whose literal
  /// words gave `facts`: the controller sets the modes they name, as on any line. facts() and
  /// role() then describe it. Returns role().
  const LineRole& enter(const LineFacts& facts) {
    facts_ = facts;
    role_ = &state_.enter(facts_);
    return *role_;
  }

  /// read() and, for a kWords line, enter().
  CodeLine readAndEnter(std::string_view piece, GCodeArray* record);

  /// See CodeLineReader::readModesOnly.
  void readModesOnly() { reader_.readModesOnly(); }

  const LineFacts& facts() const { return facts_; }
  const LineRole& role() const { return *role_; }

  /// The modes in force for the next line.
  const LineRole& modes() const { return state_.current(); }
  /// Takes up the modes `modes` (those modes() gave elsewhere) as in force for the next line.
  void resume(const LineRole& modes) { state_.resume(modes); }

  /// The role a line whose words gave `facts` would have here, the modes left as they are.
  LineRole roleIfEntered(const LineFacts& facts) const {
    ModalState state = state_;
    return state.enter(facts);
  }

 private:
  CodeLineReader reader_;
  ModalState state_;
  GCodeArray scratch_;
  LineFacts facts_;
  const LineRole* role_ = &state_.current();
};

/// Blanks and tabs: the white space that may stand before a line's first word.
inline bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace pathwrangle
