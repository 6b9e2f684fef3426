// Where a figure goes that is wider than its field. Sizes and byte totals are 64-bit and counts
// 32-bit, so a figure can need more cells than DOS gave its field; written from the field's
// column it would run over the next field, over a panel's border, or past the screen's last
// column, where the console wraps and, on the last row, scrolls the whole screen.
#include <algorithm>

#include "brenik/routines.h"
#include "engine/dos/console.h"
#include "engine/toolkit/text.h"

namespace vorn {
namespace {

// ShortenMiddle keeps a head only from 18 cells on; below that its result is wider than asked.
constexpr int kShortenMiddleLeast = 18;

bool Fits(const RowField& f) {
  return f.length <= f.width;
}

int WantedStart(const RowField& f) {
  if (Fits(f) || f.grows_right) return f.column;
  return f.column + f.width - f.length;
}

// One try with `gap` blanks between texts: true when the row then begins no further left than
// `first`.
bool PlaceWithGap(std::span<RowField> fields, int first, int last, int gap) {
  int free = first;
  for (RowField& f : fields) {
    f.start = std::max(WantedStart(f), free);
    free = f.start + f.length + gap;
  }
  int bound = last;
  for (auto f = fields.rbegin(); f != fields.rend(); ++f) {
    f->start = std::min(f->start, bound - f->length + 1);
    bound = f->start - 1 - gap;
  }
  return fields.front().start >= first;
}

}  // namespace

void PlaceFields(std::span<RowField> fields, int first, int last, int reach) {
  if (fields.empty()) return;
  // Nearly always every text fits its own cells, which lie apart: each stands there.
  if (std::all_of(fields.begin(), fields.end(), Fits)) {
    for (RowField& f : fields) f.start = f.column;
    return;
  }
  if (PlaceWithGap(fields, first, last, 1) || PlaceWithGap(fields, first, last, 0)) return;
  int shift = reach - fields.front().start;
  if (shift > 0) {
    for (RowField& f : fields) f.start += shift;
  }
}

int PlaceWideField(RowField field, int first, int last, int reach) {
  PlaceFields(std::span<RowField>(&field, 1), first, last, reach);
  return field.start;
}

void WriteFieldText(std::string_view text, int start, int row, int last) {
  MoveCursor(start, row);
  WriteText(text.substr(0, static_cast<size_t>(std::max(0, last - start + 1))));
}

ShortStr FitName(const ShortStr& name, int cells) {
  if (name.Length() <= cells) return name;
  if (cells >= kShortenMiddleLeast) return ShortenMiddle(name, cells);
  // The end of a name (its extension) tells files apart best.
  int tail = std::max(0, cells - 3);
  return ShortStr("...") + name.Sub(name.Length() - tail);
}

}  // namespace vorn
