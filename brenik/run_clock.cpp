// The run's clock: the time of day in hundredths, as specified, or the machine's fine timer in
// microseconds when it has one, so that a disk that delivers a file in a few milliseconds still
// gets a rate. A span between two readings and the rule for when it is long enough for a rate.
#include "brenik/routines.h"
#include "engine/cells/number_text.h"
#include "engine/dos/system.h"

namespace vorn {
namespace {

// With the time of day a rate needs a span over a second; with the fine timer one of 100 us.
constexpr double kRateSpanSeconds = 1.0;
constexpr uint64_t kFineRateSpanUs = 100;

}  // namespace

Moment Now() {
  Moment t;
  if (HasFineTimer()) {
    t.us = FineTimerMicroseconds();
  } else {
    TimeOfDay(t.day.hours, t.day.minutes, t.day.seconds, t.day.hundredths);
  }
  return t;
}

Span SpanBetween(const Moment& from, const Moment& to) {
  Span s;
  if (HasFineTimer()) {
    // A monotonic count: no hour to count modulo. The columns show it rounded to the nearest
    // hundredth (half up), once, so that every figure that shows this span in seconds (the
    // time columns, the summary) shows the same hundredths; rates take the microseconds.
    s.us = to.us - from.us;
    uint64_t hundredths = (s.us + 5000) / 10000;
    s.hundredths = static_cast<int>(hundredths % 100);
    s.seconds = static_cast<int>(hundredths / 100 % 60);
    s.minutes = static_cast<int>(hundredths / 6000);
    s.seconds_total = static_cast<double>(s.us) / 1e6;
    s.seconds_shown = static_cast<double>(hundredths) / 100;
    s.rate_formed = s.us >= kFineRateSpanUs;
    return s;
  }
  auto minutes = static_cast<int8_t>(to.day.minutes - from.day.minutes);
  auto seconds = static_cast<int8_t>(to.day.seconds - from.day.seconds);
  auto hundredths = static_cast<int8_t>(to.day.hundredths - from.day.hundredths);
  NormalizeSpan(minutes, seconds, hundredths);
  s.minutes = minutes;
  s.seconds = seconds;
  s.hundredths = hundredths;
  s.seconds_total = SpanSeconds(minutes, seconds, hundredths);
  s.seconds_shown = s.seconds_total;
  s.rate_formed = s.seconds_total > kRateSpanSeconds;
  return s;
}

int FormatSpan(const Span& s, int minute_width, char* out) {
  int n = FormatInt(s.minutes, minute_width, out);
  out[n++] = ':';
  n += FormatInt(s.seconds, 2, out + n);
  out[n++] = '.';
  n += FormatInt(s.hundredths, 2, out + n);
  return n;
}

void NormalizeSpan(int8_t& minutes, int8_t& seconds, int8_t& hundredths) {
  if (hundredths < 0) {
    hundredths = static_cast<int8_t>(hundredths + 100);
    --seconds;
  }
  if (seconds < 0) {
    seconds = static_cast<int8_t>(seconds + 60);
    --minutes;
  }
  if (minutes < 0) minutes = static_cast<int8_t>(minutes + 60);
}

double SpanSeconds(int8_t minutes, int8_t seconds, int8_t hundredths) {
  return static_cast<double>(minutes * 60 + seconds) + hundredths / 100.0;
}

}  // namespace vorn
