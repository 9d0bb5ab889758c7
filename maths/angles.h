#pragma once

// Angle constants as the engine's arithmetic writes them. Each is the float
// its formula has always used: kQuarterTurn, the turn of the deformation
// frames, is a little short of the float nearest pi / 2 (kHalfPi).
inline constexpr float kPi = 3.1415927f;
inline constexpr float kTwoPi = 6.2831855f;
inline constexpr float kHalfPi = 1.5707964f;
inline constexpr float kQuarterTurn = 1.570796f;
inline constexpr float kInversePi = 0.31830987f;
inline constexpr float kDegreesToRadians = 0.017453292f;
