#include "MatchedFilterBank.h"

#include <array>
#include <cmath>
#include <initializer_list>

#include "BiquadFit.h"

namespace
{
using Complex = std::complex<double>;
using Response = std::array<Complex, kFitPoints>;

constexpr double kFitLowestHz = 10.0;
// The top of every fit, as a share of the host's rate (0.45: 19.8 kHz at 44.1 kHz).
constexpr double kFitTopShare = 0.45;
// How much each band counts. Most where the Clean channel's two paths cancel (the notch runs
// from 830 to 1040 Hz with Drive, up to 40 dB deep): there the smallest difference between the
// paths shows. Less in the top octave, and little above 20 kHz, which the oversampler's filters
// keep flat but nobody hears.
struct BandWeight
{
  double upToHz, weight;
};
constexpr BandWeight kBandWeights[] = {
    {600.0, 1.0}, {1300.0, 20.0}, {12000.0, 1.0}, {20000.0, 0.3}, {INFINITY, 0.01}};

double FitWeight(double hz)
{
  const BandWeight* band = kBandWeights;
  while (hz > band->upToHz)
    ++band;
  return band->weight;
}

// The clip stage's linear part: SoftClip's slope at zero, and the Clean gain at the default Drive.
constexpr double kSoftClipSlope = 5.0;
constexpr double kDefaultDrive = 0.5;

BiquadCoefficients SectionOf(const FilterBank& f, int k)
{
  return {f.b0[k], f.b1[k], f.b2[k], f.a1[k], f.a2[k]};
}

Complex OnePoleResponse(const OnePoleBank& p, int i, Complex z1)
{
  return p.b[i] / (1.0 + p.a[i] * z1);
}

// The two banks, each with its grid: the same frequencies as angles at the host's rate and at
// the amp's.
struct Match
{
  const FilterBank& host;
  FilterBank& bank;
  FitGrid hostGrid;
  FitGrid ampGrid;
};

Response HostSection(const Match& m, int k)
{
  Response r;
  const BiquadCoefficients c = SectionOf(m.host, k);
  for (int i = 0; i < kFitPoints; ++i)
    r[i] = BiquadResponse(c, m.hostGrid.z1[i], m.hostGrid.z2[i]);
  return r;
}

Response Ones()
{
  Response r;
  r.fill(1.0);
  return r;
}

// Fits `sections` in order so that the chain at the amp's rate gives `lead` times the host-rate
// chain, and the last section also takes up `last`.
void FitChain(Match& m, std::initializer_list<int> sections, const Response& lead,
              const Response& last)
{
  Response wanted = lead, achieved = Ones(), asked;
  for (const int* section = sections.begin(); section != sections.end(); ++section)
  {
    const int k = *section;
    const bool lastSection = section + 1 == sections.end();
    const Response host = HostSection(m, k);
    for (int i = 0; i < kFitPoints; ++i)
    {
      wanted[i] *= host[i];
      asked[i] = (lastSection ? wanted[i] * last[i] : wanted[i]) / achieved[i];
    }
    const BiquadCoefficients plain = SectionOf(m.bank, k);
    BiquadCoefficients c = plain;
    FitBiquad(m.ampGrid, asked.data(), plain, c);
    m.bank.b0[k] = c.b0;
    m.bank.b1[k] = c.b1;
    m.bank.b2[k] = c.b2;
    m.bank.a1[k] = c.a1;
    m.bank.a2[k] = c.a2;
    for (int i = 0; i < kFitPoints; ++i)
      achieved[i] *= BiquadResponse(c, m.ampGrid.z1[i], m.ampGrid.z2[i]);
  }
}
} // namespace

void DesignMatchedFilterBank(FilterBank& bank, double hostRate, int factor, double low, double high)
{
  const double rate = hostRate * factor;
  FilterBank host;
  DesignFilterBank(host, hostRate, low, high);
  DesignFilterBank(bank, rate, low, high);

  Match m{host, bank, {}, {}};
  double hz[kFitPoints];
  const double top = kFitTopShare * hostRate;
  for (int i = 0; i < kFitPoints; ++i)
    hz[i] = kFitLowestHz * std::pow(top / kFitLowestHz, static_cast<double>(i) / (kFitPoints - 1));
  SetFitFrequencies(m.hostGrid, hz, hostRate);
  SetFitFrequencies(m.ampGrid, hz, rate);
  for (int i = 0; i < kFitPoints; ++i)
    m.ampGrid.weight[i] = FitWeight(hz[i]);

  // The clip path: ahead by the one-poles' extra lag, and their differences taken up at its end.
  const double extraLag = 0.5 * (factor - 1);
  const double gain = CleanClipGain(kDefaultDrive);
  Response lead, last;
  for (int i = 0; i < kFitPoints; ++i)
  {
    const Complex zHost = m.hostGrid.z1[i], zAmp = m.ampGrid.z1[i];
    lead[i] = std::polar(1.0, extraLag * m.ampGrid.theta[i]);
    const Complex lowPass =
        OnePoleResponse(host.poleA, 0, zHost) / OnePoleResponse(bank.poleA, 0, zAmp);
    // u plus the clipper's slope times u's high-passed part, B0 taking the low part out.
    auto clip = [&](const OnePoleBank& b, Complex z) {
      return 1.0 + kSoftClipSlope * gain * (1.0 - OnePoleResponse(b, 0, z));
    };
    last[i] = lowPass * clip(host.poleB, zHost) / clip(bank.poleB, zAmp) / lead[i];
  }
  FitChain(m, {kInputLowPass, kClipLowPass, kClipShelf}, lead, last);

  const Response ones = Ones();
  FitChain(m, {kCleanHighPass, kCleanLowPass, kCleanShelf}, ones, ones);
  FitChain(m, {11, 12, 13, 14, 15, 16, 17, 18}, ones, ones); // the voicing equaliser
  // Dirty only: the high-gain stage's band in front of its clipper, and its shelf after.
  FitChain(m, {kHighGainHighPass, kHighGainLowPass}, ones, ones);
  FitChain(m, {kHighGainShelf}, ones, ones);
}
