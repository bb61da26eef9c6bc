#pragma once

namespace vantrel {

// Φ⁻¹(p): the standard normal quantile, the x with P(Z <= x) = p, to about the last digit of a
// double over the whole of (0, 1) (a rational first guess refined by one Halley step on the
// complementary error function, so the far tails keep their digits too). -inf at 0, +inf at 1,
// NaN outside [0, 1].
double NormalQuantile(double p);

} // namespace vantrel
