/*
 * Renders the images of a skin and describes them in an INI file. WriteSkin paints the whole
 * window four times, once per button look, then a mask for the window's shape and two pairs of
 * slider thumbs. It writes the INI last, naming those images and repeating the rectangles they
 * were painted from. RenderFace stacks the parts from back to front; apart from DrawBody, the part
 * painters put back the painter state they found. The spec's texts are not painted, as their place
 * and style go to the INI alone. WriteIcon works without a spec.
 */
#include "tools/skingen/skin_painter.h"

#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

namespace skingen {
namespace {

// Each value yields one complete window image, yet only DrawButton looks at it, so the four images
// differ in nothing but their buttons.
enum class Look { kNormal, kOver, kPressed, kDisabled };

const QColor kAccent(63, 208, 201);
const QColor kAccentBright(111, 240, 228);

// A small deterministic generator for the brushed-metal grain, so the
// committed images come out the same on every run.
class Grain {
 public:
  // Returns 0 to range - 1; range must be positive, since it is the divisor. The result is taken
  // from the upper half of the state because the low bits of such a generator repeat after short
  // cycles.
  int Next(int range) {
    state_ = state_ * 1103515245u + 12345u;
    return static_cast<int>((state_ >> 16) % static_cast<unsigned>(range));
  }

 private:
  // Unsigned, so that the multiplication may overflow and wrap. Another starting value would
  // change the grain of every window image.
  unsigned state_ = 20261216u;
};

QPainterPath BodyPath(const SkinSpec& spec) {
  QPainterPath path;
  path.addRoundedRect(QRectF(0, 0, spec.size.width(), spec.size.height()), spec.cornerRadius,
                      spec.cornerRadius);
  return path;
}

void DrawBody(QPainter& p, const SkinSpec& spec) {
  const QPainterPath body = BodyPath(spec);
  QLinearGradient metal(0, 0, 0, spec.size.height());
  metal.setColorAt(0.0, QColor(54, 61, 72));
  metal.setColorAt(0.45, QColor(38, 43, 51));
  metal.setColorAt(1.0, QColor(24, 27, 32));
  // Filled while antialiasing is still off, with the same path as RenderMask uses, so body and
  // mask cover the same pixels.
  p.fillPath(body, metal);

  p.save();
  p.setClipPath(body);
  // A new generator for each call gives the four window images of a skin the same grain.
  Grain grain;
  for (int y = 0; y < spec.size.height(); ++y) {
    // One line per pixel row, white with an alpha of 0 to 6 out of 255. The clip set above keeps
    // the lines out of the rounded corners.
    p.setPen(QColor(255, 255, 255, grain.Next(7)));
    p.drawLine(0, y, spec.size.width(), y);
  }
  p.restore();

  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(255, 255, 255, 46), 1));
  // The outline moved down by one pixel leaves a light edge under the top border. Intersecting it
  // with the body keeps it from sticking out at the bottom, and the dark border painted afterwards
  // covers it wherever the two coincide.
  p.drawPath(BodyPath(spec).translated(0, 1).intersected(body));
  p.setPen(QPen(QColor(8, 10, 12), 1.5));
  p.drawPath(body);
}

void DrawDisplay(QPainter& p, const QRect& r) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF outer = QRectF(r).adjusted(-1.5, -1.5, 1.5, 1.5);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 28));
  // Larger than the panel and one pixel lower, so that a light rim stays visible mainly below the
  // glass painted over it.
  p.drawRoundedRect(outer.translated(0, 1), 7, 7);
  QLinearGradient glass(r.topLeft(), r.bottomLeft());
  glass.setColorAt(0, QColor(7, 18, 20));
  glass.setColorAt(1, QColor(13, 33, 36));
  p.setBrush(glass);
  p.setPen(QPen(QColor(0, 0, 0, 200), 1));
  // Moving the edges in by half a pixel centres the one-pixel pen on whole pixels; otherwise
  // antialiasing would smear the border over two.
  p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QColor(124, 245, 228, 9));
  // Faint lines on every second row, kept clear of the border. QRect's bottom() is the last row
  // inside, so a panel with top 26 and height 62 ends at 87 and gets lines from 28 to 84.
  for (int y = r.top() + 2; y < r.bottom() - 1; y += 2) p.drawLine(r.left() + 3, y, r.right() - 3, y);
  p.restore();
}

void DrawGroove(QPainter& p, const SliderSpec& slider) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(slider.rect);
  if (slider.wedge) {
    const double bottom = r.bottom() - 2;
    // A right triangle that rises to the right. For the rectangle 326,42 of 100 by 16 its corners
    // are 328,56 and 424,56 and 424,45.
    QPolygonF ramp({QPointF(r.left() + 2, bottom), QPointF(r.right() - 2, bottom),
                    QPointF(r.right() - 2, r.top() + 3)});
    QLinearGradient fill(r.topLeft(), r.topRight());
    fill.setColorAt(0, QColor(20, 40, 44));
    fill.setColorAt(1, QColor(40, 128, 122));
    p.setBrush(fill);
    p.setPen(QPen(QColor(0, 0, 0, 160), 1));
    p.drawPolygon(ramp);
  } else {
    const QRectF groove(r.left() + 2, r.center().y() - 2.5, r.width() - 4, 5);
    p.setPen(QPen(QColor(255, 255, 255, 30), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(groove.translated(0, 1), 2.5, 2.5);
    p.setPen(QPen(QColor(0, 0, 0, 220), 1));
    p.setBrush(QColor(9, 12, 15));
    p.drawRoundedRect(groove, 2.5, 2.5);
    p.setPen(QColor(124, 245, 228, 60));
    // Nine marks divide the groove into ten equal parts; the ends get none. A groove from 16 with
    // a width of 408 has its first mark at 56.8.
    for (int i = 1; i < 10; ++i) {
      const double x = groove.left() + groove.width() * i / 10.0;
      p.drawLine(QPointF(x, groove.top() + 1), QPointF(x, groove.bottom() - 1));
    }
  }
  p.restore();
}

void DrawLabel(QPainter& p, const LabelSpec& label) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(label.pixelSize);
  font.setBold(label.bold);
  font.setLetterSpacing(QFont::AbsoluteSpacing, label.letterSpacing);
  p.save();
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(font);
  p.setPen(QColor(0, 0, 0, 150));
  // The point is the left end of the text's baseline, not its top corner. The shadow goes first so
  // that the coloured text covers it.
  p.drawText(label.at + QPoint(0, 1), label.text);
  p.setPen(label.colour);
  p.drawText(label.at, label.text);
  p.restore();
}

void DrawButton(QPainter& p, const ButtonSpec& button, Look look) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF face = QRectF(button.rect).adjusted(0.5, 0.5, -0.5, -0.5);
  // Low buttons get smaller corners: a button 15 high has a face of 14 and a radius of about 4.7,
  // one 26 high reaches the limit of 5.
  const double radius = std::min(5.0, face.height() / 3);
  QLinearGradient fill(face.topLeft(), face.bottomLeft());
  QColor border(12, 14, 17);
  QColor symbol(214, 220, 228);
  QPointF shift(0, 0);
  switch (look) {
    case Look::kNormal:
      fill.setColorAt(0, QColor(72, 80, 93));
      fill.setColorAt(1, QColor(40, 45, 53));
      break;
    case Look::kOver:
      fill.setColorAt(0, QColor(84, 96, 112));
      fill.setColorAt(1, QColor(46, 54, 65));
      border = kAccent;
      symbol = kAccentBright;
      break;
    case Look::kPressed:
      fill.setColorAt(0, QColor(22, 25, 30));
      fill.setColorAt(1, QColor(36, 41, 48));
      symbol = kAccentBright;
      // Moves the symbol down one pixel; together with the gradient that is darker at the top,
      // this makes the button look pushed in.
      shift = QPointF(0, 1);
      break;
    case Look::kDisabled:
      fill.setColorAt(0, QColor(50, 55, 63));
      fill.setColorAt(1, QColor(40, 44, 51));
      border = QColor(26, 29, 34);
      symbol = QColor(92, 99, 110);
      break;
  }
  p.setPen(QPen(border, 1));
  p.setBrush(fill);
  p.drawRoundedRect(face, radius, radius);
  if (look == Look::kNormal || look == Look::kOver) {
    p.setPen(QPen(QColor(255, 255, 255, 40), 1));
    // Starts and ends one radius in from the sides, so the line does not run over the rounded
    // corners.
    p.drawLine(QPointF(face.left() + radius, face.top() + 1), QPointF(face.right() - radius, face.top() + 1));
  }
  if (look == Look::kPressed) {
    p.setPen(QPen(QColor(0, 0, 0, 120), 1));
    p.drawLine(QPointF(face.left() + radius, face.top() + 1.5), QPointF(face.right() - radius, face.top() + 1.5));
  }
  // The shorter side of the face decides, which keeps the symbol square. A button of 30 by 22 has
  // a face of 29 by 21, and 21 * 0.56 = 11.76 becomes 11.
  const double side = std::floor(std::min(face.width(), face.height()) * 0.56);
  const QRectF box(face.center().x() - side / 2, face.center().y() - side / 2, side, side);
  if (look == Look::kOver || look == Look::kPressed) {
    // A translucent copy under the symbol. As the symbol itself is inset by 0.4 on each side, the
    // copy shows as a thin glow around it.
    DrawIcon(p, button.icon, box.translated(shift), QColor(63, 208, 201, 70));
  }
  DrawIcon(p, button.icon, box.translated(shift).adjusted(0.4, 0.4, -0.4, -0.4), symbol);
  p.restore();
}

QImage RenderFace(const SkinSpec& spec, Look look) {
  // This format has no transparency, so the corners outside the body stay white and the window's
  // shape comes from the mask alone.
  QImage image(spec.size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  DrawBody(p, spec);
  for (const QRect& display : spec.displays) DrawDisplay(p, display);
  for (const SliderSpec& slider : spec.sliders) DrawGroove(p, slider);
  for (const LabelSpec& label : spec.labels) DrawLabel(p, label);
  for (const ButtonSpec& button : spec.buttons) DrawButton(p, button, look);
  return image;
}

// Black marks the window and white the outside. The mask has the size of the window images, so
// pixels correspond one to one.
QImage RenderMask(const SkinSpec& spec) {
  QImage mask(spec.size, QImage::Format_RGB32);
  mask.fill(Qt::white);
  QPainter p(&mask);
  // Hard edges: a pixel is either inside the window or outside it.
  p.fillPath(BodyPath(spec), Qt::black);
  return mask;
}

QImage RenderThumb(QSize size, bool dragged, bool round) {
  QImage thumb(size, QImage::Format_ARGB32_Premultiplied);
  thumb.fill(Qt::transparent);
  QPainter p(&thumb);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(0, 0, size.width(), size.height()).adjusted(0.5, 0.5, -0.5, -0.5);
  QLinearGradient fill(r.topLeft(), r.bottomLeft());
  fill.setColorAt(0, dragged ? QColor(170, 255, 246) : QColor(226, 232, 238));
  fill.setColorAt(1, dragged ? QColor(46, 190, 182) : QColor(128, 138, 150));
  p.setPen(QPen(QColor(10, 12, 14), 1));
  p.setBrush(fill);
  // Half the shorter side gives fully rounded ends: a thumb of 16 by 14 is inset to 15 by 13 and
  // gets a radius of 6.5.
  const double radius = round ? std::min(r.width(), r.height()) / 2 : 2.5;
  p.drawRoundedRect(r, radius, radius);
  p.setPen(QPen(dragged ? QColor(255, 255, 255, 200) : kAccent, 1.5));
  // The mark crosses the shorter way: upright on a wide or square thumb, level on a tall one such
  // as 10 by 16.
  if (size.width() >= size.height()) {
    p.drawLine(QPointF(r.center().x(), r.top() + 3), QPointF(r.center().x(), r.bottom() - 3));
  } else {
    p.drawLine(QPointF(r.left() + 2.5, r.center().y()), QPointF(r.right() - 2.5, r.center().y()));
  }
  return thumb;
}

bool Save(const QImage& image, const QString& path) { return image.save(path, "PNG"); }

// Packs red into the lowest byte and blue into the third, the order of a Windows COLORREF and the
// reverse of QRgb. The colour 255,184,76 becomes 5028095; alpha is dropped.
quint32 ColourRef(const QColor& c) {
  return static_cast<quint32>(c.red()) | static_cast<quint32>(c.green()) << 8 |
         static_cast<quint32>(c.blue()) << 16;
}

QString RectTokens(const QRect& r) {
  return QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

}  // namespace

bool WriteSkin(const SkinSpec& spec, const QString& folder) {
  const QString stem = folder + u'/' + spec.name;
  const QString n = spec.name;
  // The chain ends at the first image that cannot be saved, and the INI is not touched in that
  // case.
  bool ok = Save(RenderFace(spec, Look::kNormal), stem + "_main.png") &&
            Save(RenderMask(spec), stem + "_mask.png") &&
            Save(RenderFace(spec, Look::kOver), stem + "_over.png") &&
            Save(RenderFace(spec, Look::kPressed), stem + "_down.png") &&
            Save(RenderFace(spec, Look::kDisabled), stem + "_grey.png") &&
            Save(RenderThumb(spec.positionThumb, false, true), stem + "_thumb.png") &&
            Save(RenderThumb(spec.positionThumb, true, true), stem + "_thumb_drag.png") &&
            Save(RenderThumb(spec.volumeThumb, false, false), stem + "_vthumb.png") &&
            Save(RenderThumb(spec.volumeThumb, true, false), stem + "_vthumb_drag.png");
  if (!ok) return false;

  QFile file(stem + ".ini");
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  QTextStream out(&file);
  // Images are named without the folder, so the INI and its images have to stay together.
  out << "; Solvanta skin \"" << n << "\", drawn by tools/skingen.\n"
      << "[BACKGROUND]\n"
      << "Main=" << n << "_main.png\n"
      << "Mask=" << n << "_mask.png\n"
      << "Over=" << n << "_over.png\n"
      << "Selected=" << n << "_down.png\n"
      << "Disabled=" << n << "_grey.png\n"
      << "[BUTTON]\n";
  int k = 1;
  for (const ButtonSpec& b : spec.buttons) {
    // Gives lines such as 1=ID_WEBSITE,324,5,18,15,Homepage,N with numbering from 1 in each
    // section. Nothing is quoted, so a comma in a name or tooltip would add a field; the same goes
    // for the texts below.
    out << k++ << '=' << b.name << ',' << RectTokens(b.rect) << ',' << b.tooltip << ",N\n";
  }
  out << "[TEXTINFO]\n";
  k = 1;
  for (const TextSpec& t : spec.texts) {
    // An empty initial text still leaves its field between two commas, so the fields after it keep
    // their position.
    out << k++ << '=' << t.name << ',' << t.face << ',' << (t.bold ? 'T' : 'N') << ",N," << t.height << ','
        << ColourRef(t.colour) << ',' << RectTokens(t.rect) << ',' << t.initialText << ",x\n";
  }
  out << "[TRACKBARINFO]\n";
  k = 1;
  for (const SliderSpec& s : spec.sliders) {
    // The wedge flag chooses the thumb images as well as the groove's shape, so both follow from
    // one setting.
    const bool volume = s.wedge;
    out << k++ << '=' << s.name << ',' << n << (volume ? "_vthumb.png," : "_thumb.png,") << n
        << (volume ? "_vthumb_drag.png," : "_thumb_drag.png,") << RectTokens(s.rect) << ','
        << (s.horizontal ? 'H' : 'V') << ',' << s.position << ",x\n";
  }
  return out.status() == QTextStream::Ok;
}

bool WriteIcon(const QString& file) {
  QImage icon(64, 64, QImage::Format_ARGB32_Premultiplied);
  icon.fill(Qt::transparent);
  QPainter p(&icon);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient fill(0, 0, 0, 64);
  fill.setColorAt(0, QColor(60, 68, 80));
  fill.setColorAt(1, QColor(22, 25, 30));
  p.setPen(QPen(QColor(8, 10, 12), 2));
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(3, 3, 58, 58), 14, 14);
  // The box sits four pixels right of the middle. A triangle carries its weight near its flat
  // side, and this puts its centroid at about 33.4, close to the icon's centre of 32.
  DrawIcon(p, Icon::kPlay, QRectF(20, 16, 32, 32), kAccentBright);
  return icon.save(file, "PNG");
}

}  // namespace skingen
