#pragma once

// The nearest integer, a tie going to the even one (2812.5 gives 2812, 2813.5 gives 2814),
// whatever rounding mode the floating-point unit happens to be in.
double RoundHalfToEven(double value);
