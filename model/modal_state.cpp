/*
 * Follows the modes of a G-code program line by line and decides from them how each word may be
 * rewritten. The words of a line are first gathered into facts, batch by batch for a long line;
 * entering the facts updates the lasting state and yields the line's role; the role and a letter
 * then give the rule for a word. What holds for one line only is written to a separate role, so it
 * cannot leak into the next line. Entering must follow program order, and the role returned is a
 * reference that the next entry may change.
 */
#include "model/modal_state.h"

#include <array>
#include <cmath>

#include "model/letters.h"

namespace pathwrangle {
namespace {

// A G or M number in tenths (G90.1 is 901), or -1 for a number that is no such code.
int codeTenths(float value) {
  // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
  if (!(value >= 0.0f && value < 10000.0f)) return -1;
  const float tenths = value * 10.0f;
  // Tenths of a float are seldom whole, so a small error is allowed: 90.1 gives about 901 and is
  // taken as 901, while 90.15 gives about 901.5, half a unit from a whole number, and is refused.
  const float rounded = std::nearbyint(tenths);
  return std::fabs(tenths - rounded) < 0.01f ? static_cast<int>(rounded) : -1;
}

// Records one decoded code; when a line holds several codes of one group, the last wins. A code
// that could not be decoded (-1) matches no case but still marks the line special.
void addGCode(int code, LineFacts* facts) {
  // Only G0 to G3 leave the line unmarked. ModalState::enter() takes a short path for unmarked
  // lines that looks at nothing but motion and axes, so a code that sets any other fact must pass
  // here.
  if (code != 0 && code != 10 && code != 20 && code != 30) facts->special = true;
  switch (code) {
    case 0: facts->motion = static_cast<std::int8_t>(Motion::kRapid); return;
    case 10: facts->motion = static_cast<std::int8_t>(Motion::kLinear); return;
    case 20: facts->motion = static_cast<std::int8_t>(Motion::kArcCw); return;
    case 30: facts->motion = static_cast<std::int8_t>(Motion::kArcCcw); return;
    case 100: facts->g10 = true; return;
    case 170: facts->plane = 0; return;
    case 200: facts->units = 1; return;
    case 210: facts->units = 0; return;
    case 980: facts->retract = 0; return;
    case 990: facts->retract = 1; return;
    case 180: facts->plane = 1; return;
    case 190: facts->plane = 2; return;
    case 280: case 300: facts->homeLine = facts->homes = true; return;
    case 921: case 922: facts->settings = facts->resetsOffsets = true; return;
    case 431: case 432: case 520: case 923: facts->settings = true; return;
    case 530: facts->machine = true; return;
    case 50:
    case 51:
      facts->spline = true;
      return;
    case 52:
      facts->nurbs = 1;
      return;
    case 53:
      facts->nurbs = 0;
      return;
    case 730:
    case 830:
      facts->motion = static_cast<std::int8_t>(Motion::kCanned);
      facts->peck = 1;
      return;
    case 760:
      facts->motion = static_cast<std::int8_t>(Motion::kCanned);
      facts->peck = 0;
      return;
    case 800: facts->motion = static_cast<std::int8_t>(Motion::kNone); return;
    case 900: facts->distance = 0; return;
    case 910: facts->distance = 1; return;
    case 901: facts->arcDistance = 0; return;
    case 911: facts->arcDistance = 1; return;
    case 920: facts->setPosition = true; return;
    case 410: case 411: case 420: case 421: facts->compensation = true; return;
    case 40: facts->dwell = true; return;
    case 930: facts->feedMode = 1; return;
    case 940: facts->feedMode = 0; return;
    case 950: facts->feedMode = 2; return;
    default: break;
  }
  // G73, G76 and G83 have returned above, so the whole codes left here are the cycles without a
  // peck depth. Subcodes such as 84.2 (842) are left out by the remainder test.
  if (code >= 810 && code <= 890 && code % 10 == 0) {
    facts->motion = static_cast<std::int8_t>(Motion::kCanned);
    facts->peck = 0;
  } else if (code >= 380 && code < 390) {
    facts->motion = static_cast<std::int8_t>(Motion::kProbe);
  } else if (code / 10 == 28 || code / 10 == 30) {
    // G28.1 and G30.1 store a position; every subcode keeps its words as written.
    facts->homeLine = true;
    // 281 only stores, so the axes stay placed; 282, for one, counts as homing as well. Plain G28
    // and G30 were handled in the switch.
    if (code % 10 != 1) facts->homes = true;
  }
}

// Spindle, coolant, tool change, program flow, overrides and synchronised outputs: codes that
// stand in a block with a move (a laser's 'X9.3 Y0.3 M3 S0') without changing what X means.
bool isMachineControl(float value) {
  // Only whole codes pass: M3 becomes 30 and then 3, which is in the list, M104 becomes 104, which
  // is not, and a subcode such as M62.1 is refused by its remainder.
  const int code = codeTenths(value);
  if (code < 0 || code % 10 != 0) return false;
  const int m = code / 10;
  return m <= 9 || m == 30 || (m >= 48 && m <= 53) || m == 60 || (m >= 62 && m <= 68);
}

// What a word's letter tells the facts of its line: one lookup per word.
enum FactLetter : std::uint8_t { kOther, kG, kM, kL, kArc, kX, kY, kZ };
// Letters not named here stay 0, which is kOther. The axis letters must keep the last three values
// in the order X, Y, Z, since add() takes the default case for them and computes their bit from
// the distance to kX.
constexpr std::array<std::uint8_t, 256> kFactLetters = [] {
  std::array<std::uint8_t, 256> letters{};
  letters['G'] = kG;
  letters['M'] = kM;
  letters['L'] = kL;
  for (const char c : {'I', 'J', 'K', 'R'}) letters[static_cast<unsigned char>(c)] = kArc;
  letters['X'] = kX;
  letters['Y'] = kY;
  letters['Z'] = kZ;
  return letters;
}();

}  // namespace

// Adds to what is already recorded and resets nothing, so the batches of one line may be added in
// turn; they must come in line order, as a later code overrides an earlier one.
void LineFacts::add(const GCodeArray& words) {
  const auto count = static_cast<std::int32_t>(words.count());
  for (std::int32_t i = 0; i < count; ++i) {
    const GCode& word = words.pairAt(i);
    const std::string& letter = word.letter();
    if (letter.size() != 1) continue;
    switch (kFactLetters[static_cast<unsigned char>(letter[0])]) {
      case kOther:
        break;
      case kG: {
        hasG = true;
        // G1 and G0 are most of every file: named without the general decoding.
        const float code = word.value();
        if (code == 1.0f) {
          motion = static_cast<std::int8_t>(Motion::kLinear);
        } else if (code == 0.0f) {
          motion = static_cast<std::int8_t>(Motion::kRapid);
        } else {
          addGCode(codeTenths(code), this);
        }
        break;
      }
      case kM: {
        const float code = word.value();
        if (code == 82.0f || code == 83.0f) extrusion = code == 83.0f ? 1 : 0;
        if (code == 3.0f || code == 4.0f) spindle = true;
        // M104 or M82 marks the line as a setting, while M3 does not. Without a G code on the
        // line, enter() then keeps all its words as written.
        if (!isMachineControl(code)) settingsM = special = true;
        break;
      }
      case kL:
        l = word.value();
        break;
      case kArc:
        arcWords = true;
        break;
      default:
        // X sets bit 0, Y bit 1 and Z bit 2, so a line with X and Z has axes 5.
        axes |= static_cast<std::uint8_t>(
            1u << (kFactLetters[static_cast<unsigned char>(letter[0])] - kX));
    }
  }
}

// Mirroring reverses the sense of a turn, so clockwise and counter-clockwise arcs change places,
// and so do left and right cutter compensation: 2 becomes 3 and 41.1 becomes 42.1. Other codes
// come back unchanged.
float mirroredGCode(float code) {
  switch (codeTenths(code)) {
    case 20: return 3.0f;
    case 30: return 2.0f;
    case 410: return 42.0f;
    case 420: return 41.0f;
    case 411: return 42.1f;
    case 421: return 41.1f;
    default: return code;
  }
}

// Packs the role into bits: the kind of words in 0 and 1, incremental in 2, absolute centres in 3,
// the retract axis plus one in 4 and 5, placed axes in 6 to 8, spline and peck in 9 and 10, nurbs
// in 11. Retract axis, spline and peck enter only for positions, and placed axes only for a
// set-position line, so lines that differ merely in an irrelevant one share a key. A new field
// needs bits of its own.
std::uint16_t LineRole::key() const {
  const unsigned retract =
      words == LineWords::kPositions ? static_cast<unsigned>(retractAxis + 1) : 0u;
  const unsigned axes = words == LineWords::kSetPosition ? placed : 0u;
  const bool positions = words == LineWords::kPositions;
  const unsigned curve = (positions && spline ? 1u : 0u) | (positions && peck ? 2u : 0u);
  return static_cast<std::uint16_t>(static_cast<unsigned>(words) | (incremental ? 4u : 0u) |
                                    (absoluteCentres ? 8u : 0u) | retract << 4 | axes << 6 |
                                    curve << 9 | (nurbs ? 1u << 11 : 0u) |
                                    (routine ? kRoutineKey : 0u));
}

// The rule starts at its default, which is also the answer for words that stay as written; the
// tests run from the whole line down to the single letter.
WordRule wordRule(const LineRole& role, char letter) {
  const std::uint8_t traits = letterTraits(letter);
  WordRule rule;
  if (role.words == LineWords::kKept || role.nurbs || role.routine) return rule;
  // Relies on the X, Y and Z members of ScaleBy standing next to each other in that order.
  const auto byAxis = [](int index) {
    return static_cast<ScaleBy>(static_cast<int>(ScaleBy::kX) + index);
  };
  if (role.words == LineWords::kPositions) {
    // These cases must come before the test for translatable letters: Q is not one, and would
    // leave there with the default rule.
    if (role.spline) {
      // The control points are counted from the spline's start (I J) and end (P Q), which the
      // move itself places: an amount added to them would bend the curve.
      switch (letter) {
        case 'I':
        case 'P':
          return WordRule{false, -1, ScaleBy::kX};
        case 'J':
        case 'Q':
          return WordRule{false, -1, ScaleBy::kY};
        default:
          break;
      }
    } else if (role.peck && letter == 'Q' && role.retractAxis >= 0) {
      // A depth, never a direction: its sign is not the mirror's.
      return WordRule{
          false, -1,
          static_cast<ScaleBy>(static_cast<int>(ScaleBy::kMagnitudeX) + role.retractAxis)};
    }
  }
  if ((traits & letter_traits::kTranslatable) == 0) return rule;
  const int axis = axisOf(letter);
  if (axis >= 0) {
    switch (role.words) {
      case LineWords::kMachine:
        return rule;
      // With only X placed (bit 0), G92 X0 Y0 gets a rule for X, while Y keeps the default.
      case LineWords::kSetPosition:
        // An axis the program never placed stands where the operator put it: its name stays.
        if ((role.placed & (1u << axis)) == 0) return rule;
        return WordRule{true, -1, byAxis(axis)};
      default:
        // An incremental distance is scaled but gets no amount added, as that would shift the path
        // again with every move.
        return WordRule{!role.incremental, -1, byAxis(axis)};
    }
  }
  rule.ownKey = true;
  switch (letter) {
    case 'I': case 'J': case 'K': {
      const int centreAxis = letter - 'I';
      rule.scale = byAxis(centreAxis);
      // Centres counted from the arc's start move along with it and are only scaled; absolute
      // centres are positions, so they are also tied to their axis.
      if (role.absoluteCentres) rule.axis = static_cast<std::int8_t>(centreAxis);
      return rule;
    }
    case 'R':
      // Outside a canned cycle R is an arc's radius. Inside one it is a position on the retract
      // axis, so it scales with that axis and, unless incremental, is tied to it as well.
      if (role.retractAxis < 0) {
        rule.scale = ScaleBy::kRadius;
      } else {
        rule.scale = byAxis(role.retractAxis);
        if (!role.incremental) rule.axis = role.retractAxis;
      }
      return rule;
    case 'E':
      rule.scale = ScaleBy::kExtrusion;
      return rule;
    default:
      return rule;
  }
}

// The marks must stand at the very start of the line and match in case. A ";TYPE:Custom" line
// opens a routine; any other ";TYPE:" line returns to printing.
std::int8_t routineMarkOf(std::string_view line) {
  const auto mark = [](RoutineMark m) { return static_cast<std::int8_t>(m); };
  if (line.starts_with(";TYPE:")) {
    return mark(line.substr(6).starts_with("Custom") ? RoutineMark::kRoutine : RoutineMark::kPrint);
  }
  if (line.starts_with(";LAYER_CHANGE")) return mark(RoutineMark::kPrint);
  if (line.starts_with(";LAYER:")) return mark(RoutineMark::kLayer);
  if (line.starts_with(";TIME_ELAPSED:")) return mark(RoutineMark::kLayerDone);
  if (line.starts_with(";Generated with Cura_SteamEngine")) return mark(RoutineMark::kCuraHeader);
  return -1;
}

// Takes in one line and returns its role: the lasting state itself for marks and plain moves, a
// separate copy for the rest.
const LineRole& ModalState::enter(const LineFacts& facts) {
  if (facts.mark >= 0) {
    switch (static_cast<RoutineMark>(facts.mark)) {
      case RoutineMark::kRoutine:
        state_.routine = true;
        break;
      case RoutineMark::kPrint:
        state_.routine = false;
        break;
      // The header turns the layer marks on; without it they change nothing. After it the routine
      // lasts until the first ";LAYER:", and each ";TIME_ELAPSED:" starts it again until the next
      // layer.
      case RoutineMark::kCuraHeader:
        state_.routine = state_.curaMarks = true;
        break;
      case RoutineMark::kLayer:
        if (state_.curaMarks) state_.routine = false;
        break;
      case RoutineMark::kLayerDone:
        if (state_.curaMarks) state_.routine = true;
        break;
    }
    return state_;
  }
  // The motion can only be G0 to G3 here, so it ends any canned cycle, and with it the retract
  // axis and peck.
  if (!facts.special) {
    // A move, or a line of other words: only the motion mode and the placed axes change.
    if (facts.motion >= 0) {
      state_.motion = static_cast<Motion>(facts.motion);
      state_.retractAxis = -1;
      state_.peck = false;
    }
    // An incremental move does not tell where the axis stands, so it places none.
    if (!state_.incremental) state_.placed |= facts.axes;
    return state_;
  }
  // A negative fact means the line did not name that mode, which then stays as it was. The modes
  // are taken in before the role is copied, because they govern the line's own words: after G91,
  // the X of "G90 G1 X5" is absolute.
  if (facts.distance >= 0) state_.incremental = facts.distance == 1;
  if (facts.arcDistance >= 0) state_.absoluteCentres = facts.arcDistance == 0;
  if (facts.plane >= 0) state_.plane = facts.plane;
  if (facts.units >= 0) state_.inches = facts.units == 1;
  if (facts.motion >= 0) {
    state_.motion = static_cast<Motion>(facts.motion);
    state_.peck = facts.peck == 1;
  }
  // Set before the copy and cleared after it, so that both the opening line and the G5.3 line
  // count as part of the block.
  if (facts.nurbs == 1) state_.nurbs = true;
  // The axis normal to the plane: Z in G17, Y in G18, X in G19.
  state_.retractAxis =
      state_.motion == Motion::kCanned ? static_cast<std::int8_t>(2 - state_.plane) : -1;

  LineRole& role = role_;
  // From here on the role and the state part: the changes to placed axes below go to the state
  // only, so the role still shows the axes placed before this line.
  role = state_;
  role.spline = facts.spline;
  // G5.3 belongs to the block it ends.
  if (facts.nurbs == 0) state_.nurbs = false;
  // The order decides for mixed lines: settings and homing outrank G53, which outranks setting a
  // position. G10 sets a position only with L20; with another L its words are kept.
  if ((facts.settingsM && !facts.hasG) || facts.homeLine || facts.settings ||
      (facts.g10 && facts.l != 20.0f)) {
    role.words = LineWords::kKept;
  } else if (facts.machine) {
    role.words = LineWords::kMachine;
  } else if (facts.setPosition || facts.g10) {
    role.words = LineWords::kSetPosition;
  }

  // Homing forgets the named axes, or all when it names none; G53 moves forget theirs.
  if (facts.homes) {
    // G28 X0 has axes 1 and clears only bit 0, so placed axes 7 become 6; a bare G28 clears all
    // three.
    state_.placed &= static_cast<std::uint8_t>(facts.axes == 0 ? 0 : ~facts.axes);
  } else if (role.words == LineWords::kMachine) {
    state_.placed &= static_cast<std::uint8_t>(~facts.axes);
  } else if (role.absolutePositions()) {
    state_.placed |= facts.axes;
  }
  return role;
}

}  // namespace pathwrangle
