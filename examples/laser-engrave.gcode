; laser engraving: a 30 x 30 mm square frame with a cross
G21 ; millimetres
G90 ; absolute positioning
M5
G0 X10 Y10 F3000
M3 S800
G1 X40 Y10 F1200
G1 X40 Y40
G1 X10 Y40
G1 X10 Y10
M5
G0 X10 Y25
M3 S600
G1 X40 Y25 F1500
M5
G0 X25 Y10
M3 S600
G1 X25 Y40
M5
G0 X0 Y0
