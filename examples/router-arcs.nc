%
(Router job: a 40 x 30 mm pocket outline with rounded corners)
(Tool: 3 mm flat end mill, stock top at Z0)
G21 G90 G17
G54
M3 S18000
G0 Z5.000
G0 X5.000 Y0.000
G1 Z-1.500 F300 (plunge)
G1 X35.000 F1200
G3 X40.000 Y5.000 I0.000 J5.000
G1 Y25.000
G3 X35.000 Y30.000 I-5.000 J0.000
G1 X5.000
G3 X0.000 Y25.000 R5.000
G1 Y5.000
G3 X5.000 Y0.000 R5.000 ; back at the start
G0 Z5.000
/ M0 (optional stop to check the part)
M5
G0 X0 Y0
M30
%
