#pragma once

#include <cstdint>
#include <string_view>

#include "model/GCodeArray.h"

namespace pathwrangle {

/// The motion mode a line leaves in force.
enum class Motion : std::uint8_t {
  kRapid,   ///< G0
  kLinear,  ///< G1
  kArcCw,   ///< G2
  kArcCcw,  ///< G3
  kProbe,   ///< G38.x: a straight move that stops on contact
  kCanned,  ///< G73, G76, G81-G89: drilling and boring cycles
  kNone,    ///< G80: a canned cycle ended, and no other motion named since
};

/// What the words of one code line say about modes, gathered from all of its words (a long
/// line may come in several batches). Plain data; fill it with add().
struct LineFacts {
  std::int8_t distance = -1;     ///< 0 for G90, 1 for G91, -1 when neither is named
  std::int8_t arcDistance = -1;  ///< 0 for G90.1, 1 for G91.1, -1 when neither is named
  std::int8_t plane = -1;        ///< 0 for G17, 1 for G18, 2 for G19, -1 when none is named
  std::int8_t motion = -1;       ///< a Motion, or -1 when none is named
  bool hasG = false;
  /// A G code other than G0-G3, or a settings M code: the line may be more than a move.
  bool special = false;
  /// An M code that is not a machine-control code which may share a block with a move
  /// (M0-M9, M30, M48-M53, M60, M62-M68): firmware settings such as M92 X80 or M84 X Y.
  bool settingsM = false;
  bool machine = false;      ///< G53: the line's axis words are machine coordinates
  bool homeLine = false;     ///< G28 or G30, any subcode: its words are kept as written
  bool homes = false;        ///< G28 or G30 without subcode .1: the named axes are homed
  bool setPosition = false;  ///< G92, or G10 with L20: the current position is renamed
  bool settings = false;     ///< G92.1-G92.3, G52, G43.1, G43.2, other G10: words are settings
  bool g10 = false;
  float l = 0.0f;              ///< the L word's value, for G10
  std::uint8_t axes = 0;       ///< bit 0, 1, 2: the line has an X, Y, Z word
  bool arcWords = false;       ///< the line has an I, J, K or R word
  std::int8_t units = -1;      ///< 0 for G21 (mm), 1 for G20 (inch), -1 when neither is named
  std::int8_t retract = -1;    ///< 0 for G98 (initial level), 1 for G99 (R plane), or -1
  std::int8_t extrusion = -1;  ///< 0 for M82 (absolute E), 1 for M83 (relative E), or -1
  bool resetsOffsets = false;  ///< G92.1 or G92.2: the G92 offsets are cancelled
  bool spline = false;         ///< G5 or G5.1: a spline, which sets no motion mode
  std::int8_t peck = -1;       ///< 1 for G73 or G83, 0 for another canned cycle, or -1
  std::int8_t nurbs = -1;      ///< 1 for G5.2 (a NURBS block begins), 0 for G5.3 (it ends), or -1
  /// A slicer's comment line that begins or ends the printer's own G-code (a RoutineMark), or
  /// -1 for a line of words.
  std::int8_t mark = -1;
  /// G41, G42, G41.1 or G42.1: cutter compensation to one side of the path, which a mirror of
  /// its plane moves to the other side.
  bool compensation = false;
  bool spindle = false;  ///< M3 or M4: a spindle turning, so the cuts climb or are conventional
  bool dwell = false;    ///< G4: the machine waits (P or S)
  /// How F is read: 0 for G94 (per minute), 1 for G93 (inverse time), 2 for G95 (per
  /// revolution), -1 when none is named.
  std::int8_t feedMode = -1;
  /// Klipper's SET_VELOCITY_LIMIT (see readVelocityLimit): its values are limits, no words.
  bool velocityLimit = false;

  /// Takes the words of `words` (a whole line, or the next batch of one).
  void add(const GCodeArray& words);

  bool operator==(const LineFacts&) const = default;
};

/// What a slicer's comment line says of the lines after it. PrusaSlicer and its descendants
/// write ;TYPE:Custom before the printer's start and end G-code and a ;TYPE: of the print or
/// ;LAYER_CHANGE after it; CuraEngine's start G-code follows its header and ends at ;LAYER:0,
/// and its end G-code follows a layer's ;TIME_ELAPSED: where no ;LAYER: comes after it.
enum class RoutineMark : std::int8_t {
  kRoutine,     ///< ;TYPE:Custom: the printer's own G-code follows
  kPrint,       ///< another ;TYPE: or ;LAYER_CHANGE: the print follows
  kCuraHeader,  ///< ;Generated with Cura_SteamEngine: CuraEngine's start G-code follows
  kLayer,       ///< ;LAYER:N: in CuraEngine's file, a layer of the print follows
  kLayerDone,   ///< ;TIME_ELAPSED: in CuraEngine's file, a layer ended
};

/// The mark the comment line `line` (which begins with ';') is, or -1 for none.
std::int8_t routineMarkOf(std::string_view line);

/// What the words of a line mean, once the modes in force are known.
enum class LineWords : std::uint8_t {
  kPositions,    ///< moves and the like: axis words are work positions (or increments)
  kKept,         ///< every word keeps its value: homing, firmware settings, offsets tables
  kMachine,      ///< G53: axis words are machine positions, kept as written
  kSetPosition,  ///< G92, G10 L20: axis words rename the current position
};

/// The modes in force for one code line, with what the line's words mean.
struct LineRole {
  LineWords words = LineWords::kPositions;
  bool incremental = false;      ///< G91: axis words are increments
  bool absoluteCentres = false;  ///< G90.1: I, J and K are positions
  std::int8_t plane = 0;         ///< 0 for G17 (XY), 1 for G18 (XZ), 2 for G19 (YZ)
  Motion motion = Motion::kRapid;
  /// For a canned cycle, the axis normal to the plane, on which R is the retract plane; -1
  /// when R is an arc radius.
  std::int8_t retractAxis = -1;
  /// Bit 0, 1, 2: X, Y, Z had been moved to a work position and not homed since, before
  /// this line.
  std::uint8_t placed = 0;
  /// The line names G5 or G5.1: its I J P Q are control points. LinuxCNC takes these words
  /// on the spline's own line only, and the motion mode in force stays.
  bool spline = false;
  /// The canned cycle is G73 or G83, whose Q is the depth of each peck.
  bool peck = false;
  /// The line is part of a NURBS block (G5.2 to G5.3, both included): its control points and
  /// weights keep their values.
  bool nurbs = false;
  /// G20: the line's lengths are in inches (G21, as a controller starts: millimetres).
  bool inches = false;
  /// The line is part of the printer's own G-code that a slicer marks around the print (see
  /// RoutineMark): homing, a purge line, a park move. Its words keep their values, since they
  /// stand where the printer profile put them, while its modes are followed as any line's.
  bool routine = false;
  /// The file is CuraEngine's (its header said so): its ;LAYER: and ;TIME_ELAPSED: lines mark.
  bool curaMarks = false;

  bool operator==(const LineRole&) const = default;

  /// True when the line's X, Y and Z words are absolute work positions.
  bool absolutePositions() const { return words == LineWords::kPositions && !incremental; }

  /// True when the line, whose words gave `facts`, moves along an arc in the XZ or YZ plane
  /// (G2 or G3 in G18 or G19): an arc that stays one only under a scale alike on its axes.
  bool arcOutsideXy(const LineFacts& facts) const {
    return words == LineWords::kPositions && plane != 0 &&
           (motion == Motion::kArcCw || motion == Motion::kArcCcw) &&
           (facts.axes != 0 || facts.arcWords);
  }

  /// A number below kKeys that tells roles apart wherever wordRule() can differ, and only
  /// there.
  std::uint16_t key() const;
  static constexpr std::uint16_t kKeys = 8192;
  /// The bit of key() that a routine sets.
  static constexpr std::uint16_t kRoutineKey = 4096;
};

/// Which factor a word is scaled by: an axis's, its magnitude, the radius factor or E's.
enum class ScaleBy : std::uint8_t {
  kNone,
  kX,
  kY,
  kZ,
  kRadius,
  kExtrusion,
  kMagnitudeX,
  kMagnitudeY,
  kMagnitudeZ,
};

/// What happens to one word of a line when a file is moved and scaled.
struct WordRule {
  bool ownKey = false;    ///< the -t amounts of the word's own letter are added
  std::int8_t axis = -1;  ///< -1, or the axis whose -t amount is added after those
  ScaleBy scale = ScaleBy::kNone;
};

/// The rule for a one-letter word `letter` on a line of role `role`: X, Y and Z take their
/// axis offsets only as absolute work positions and are scaled by their axis's factor unless
/// they are machine positions, settings or an unplaced axis renamed by G92; I, J and K are
/// scaled like X, Y and Z and take those offsets too in G90.1; R is the arc radius (scaled by
/// the magnitude) or, in a canned cycle, a plane on the axis normal to the plane; P, F and E
/// take their own keys, E scaled by the extrusion factor. On a spline (G5, G5.1) I and P are X
/// increments and J and Q Y increments, to control points: scaled, and no -t amount is added,
/// not even their own letter's. In G73 and G83 Q is a peck depth along the normal axis, scaled
/// by the magnitude of that axis's factor. On a kKept line, or one of a NURBS block, nothing
/// changes.
WordRule wordRule(const LineRole& role, char letter);

/// The G code that a mirror of the plane in force writes for the G word `code`: a mirror
/// reverses the direction of every contour in that plane, so G2 and G3 swap, and so do G41 and
/// G42 and G41.1 and G42.1, the side the compensated tool keeps to; any other code stays.
float mirroredGCode(float code);

/// The machine's modes from line to line, as a controller starts: G90, G91.1, G17, G0, and no
/// axis placed.
class ModalState {
 public:
  /// Enters a code line whose words gave `facts`: returns its role (valid until the next
  /// call), and leaves the modes it sets in force for the lines after it. Lines kept verbatim
  /// must not be entered. Facts with a mark are of a comment line, which names no mode but
  /// may begin or end a routine.
  const LineRole& enter(const LineFacts& facts);

  /// The modes in force for the next line.
  const LineRole& current() const { return state_; }

  /// Takes up the modes `modes` (those current() gave elsewhere) as in force for the next line.
  void resume(const LineRole& modes) { state_ = modes; }

 private:
  LineRole state_;  // words is always kPositions here
  LineRole role_;   // the role of a line that is more than a move
};

}  // namespace pathwrangle
