/*
 * Paints a button symbol as filled or stroked vector shapes, at whatever size the caller's box
 * has. DrawIcon prepares the painter once, then a switch picks the symbol, whose shapes are mostly
 * placed through a small helper that turns fractions of the box into painter coordinates. A case
 * may change pen, brush or font as it likes, because the painter's state is saved on entry and
 * restored after the switch.
 */
#include "tools/skingen/icons.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>

namespace skingen {
namespace {

// The upright side takes the full height of r and the tip lies halfway up the opposite side, so
// the two directions are mirror images within the same rectangle.
QPolygonF Triangle(const QRectF& r, bool pointsRight) {
  if (pointsRight) return QPolygonF({r.topLeft(), QPointF(r.right(), r.center().y()), r.bottomLeft()});
  return QPolygonF({r.topRight(), QPointF(r.left(), r.center().y()), r.bottomRight()});
}

}  // namespace

void DrawIcon(QPainter& p, Icon icon, const QRectF& box, const QColor& colour) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(colour);
  p.setPen(Qt::NoPen);
  // The width alone sets the scale in both directions. The box has to be square: one of 20 by 10
  // would get shapes laid out for a height of 20.
  const double s = box.width();
  const double x = box.left();
  const double y = box.top();
  // With x = 10 and s = 20, a left edge of 0.05 lands on 11 and a width of 0.9 becomes 18.
  auto rect = [&](double fx, double fy, double fw, double fh) {
    return QRectF(x + fx * s, y + fy * s, fw * s, fh * s);
  };
  // Strokes grow with the symbol but stop shrinking at 1.2: a box 10 wide gives 1.3, while one 8
  // wide would give 1.04 and gets 1.2.
  QPen line(colour, std::max(1.2, s * 0.13), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  switch (icon) {
    case Icon::kPlay:
      p.drawPolygon(Triangle(rect(0.18, 0.05, 0.72, 0.9), true));
      break;
    case Icon::kPause:
      p.drawRoundedRect(rect(0.15, 0.08, 0.25, 0.84), 1, 1);
      p.drawRoundedRect(rect(0.6, 0.08, 0.25, 0.84), 1, 1);
      break;
    case Icon::kStop:
      p.drawRoundedRect(rect(0.12, 0.12, 0.76, 0.76), 1.5, 1.5);
      break;
    case Icon::kNext:
      p.drawPolygon(Triangle(rect(0.08, 0.1, 0.6, 0.8), true));
      p.drawRect(rect(0.72, 0.1, 0.16, 0.8));
      break;
    // Mirror image of kNext: its triangle spans 0.08 to 0.68 there and 0.32 to 0.92 here.
    case Icon::kPrevious:
      p.drawRect(rect(0.12, 0.1, 0.16, 0.8));
      p.drawPolygon(Triangle(rect(0.32, 0.1, 0.6, 0.8), false));
      break;
    case Icon::kJumpForward:
      p.drawPolygon(Triangle(rect(0.05, 0.15, 0.45, 0.7), true));
      p.drawPolygon(Triangle(rect(0.5, 0.15, 0.45, 0.7), true));
      break;
    case Icon::kJumpBackward:
      p.drawPolygon(Triangle(rect(0.05, 0.15, 0.45, 0.7), false));
      p.drawPolygon(Triangle(rect(0.5, 0.15, 0.45, 0.7), false));
      break;
    case Icon::kEject: {
      const QRectF t = rect(0.1, 0.08, 0.8, 0.5);
      p.drawPolygon(QPolygonF({QPointF(t.center().x(), t.top()), t.bottomRight(), t.bottomLeft()}));
      p.drawRect(rect(0.1, 0.72, 0.8, 0.18));
      break;
    }
    case Icon::kOpen: {
      QPainterPath folder;
      folder.moveTo(x + 0.05 * s, y + 0.2 * s);
      folder.lineTo(x + 0.4 * s, y + 0.2 * s);
      folder.lineTo(x + 0.5 * s, y + 0.32 * s);
      folder.lineTo(x + 0.95 * s, y + 0.32 * s);
      folder.lineTo(x + 0.95 * s, y + 0.85 * s);
      folder.lineTo(x + 0.05 * s, y + 0.85 * s);
      folder.closeSubpath();
      p.drawPath(folder);
      break;
    }
    case Icon::kDisc: {
      QPainterPath disc;
      disc.addEllipse(rect(0.05, 0.05, 0.9, 0.9));
      disc.addEllipse(rect(0.38, 0.38, 0.24, 0.24));
      // Under the odd-even rule the inner circle lies inside two outlines and stays unpainted, so
      // the background shows through the hole.
      disc.setFillRule(Qt::OddEvenFill);
      p.drawPath(disc);
      break;
    }
    case Icon::kPlaylist:
      for (int i = 0; i < 3; ++i) {
        // Dot and bar differ in height but share a centre line, at 0.22, 0.52 and 0.82 of the box.
        p.drawEllipse(rect(0.05, 0.14 + i * 0.3, 0.16, 0.16));
        p.drawRect(rect(0.32, 0.16 + i * 0.3, 0.63, 0.12));
      }
      break;
    case Icon::kLoop: {
      p.setBrush(Qt::NoBrush);
      p.setPen(line);
      // Qt counts angles in sixteenths of a degree, counter-clockwise from three o'clock. The arc
      // runs from 60 to 360 degrees and leaves the gap at the upper right.
      p.drawArc(rect(0.12, 0.12, 0.76, 0.76), 60 * 16, 300 * 16);
      p.setPen(Qt::NoPen);
      p.setBrush(colour);
      // The arc's starting point at 60 degrees, where the arrowhead goes; 0.38 is half the arc's
      // 0.76 width. The sine is subtracted because y grows downwards.
      const QPointF tip(x + 0.5 * s + 0.38 * s * std::cos(M_PI / 3), y + 0.5 * s - 0.38 * s * std::sin(M_PI / 3));
      p.drawPolygon(QPolygonF({tip + QPointF(-0.28 * s, -0.12 * s), tip + QPointF(0.08 * s, -0.22 * s),
                               tip + QPointF(0.02 * s, 0.16 * s)}));
      break;
    }
    case Icon::kClearList:
      for (int i = 0; i < 3; ++i) p.drawRect(rect(0.05, 0.16 + i * 0.3, 0.5, 0.12));
      p.setPen(line);
      p.drawLine(rect(0.62, 0.42, 0.32, 0.32).topLeft(), rect(0.62, 0.42, 0.32, 0.32).bottomRight());
      p.drawLine(rect(0.62, 0.42, 0.32, 0.32).topRight(), rect(0.62, 0.42, 0.32, 0.32).bottomLeft());
      break;
    case Icon::kSetup:
      for (int i = 0; i < 3; ++i) {
        p.drawRect(rect(0.05, 0.17 + i * 0.3, 0.9, 0.08));
        p.drawEllipse(rect(i == 1 ? 0.58 : 0.18, 0.09 + i * 0.3, 0.24, 0.24));
      }
      break;
    case Icon::kSkin:
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(colour, std::max(1.0, s * 0.1)));
      p.drawRoundedRect(rect(0.06, 0.06, 0.56, 0.56), 1.5, 1.5);
      p.setPen(Qt::NoPen);
      p.setBrush(colour);
      p.drawRoundedRect(rect(0.38, 0.38, 0.56, 0.56), 1.5, 1.5);
      break;
    case Icon::kMinimize:
      p.drawRect(rect(0.15, 0.7, 0.7, 0.16));
      break;
    case Icon::kExit:
      p.setPen(line);
      p.drawLine(rect(0.2, 0.2, 0.6, 0.6).topLeft(), rect(0.2, 0.2, 0.6, 0.6).bottomRight());
      p.drawLine(rect(0.2, 0.2, 0.6, 0.6).topRight(), rect(0.2, 0.2, 0.6, 0.6).bottomLeft());
      break;
    case Icon::kWebsite:
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(colour, std::max(1.0, s * 0.09)));
      p.drawEllipse(rect(0.06, 0.06, 0.88, 0.88));
      p.drawEllipse(rect(0.3, 0.06, 0.4, 0.88));
      p.drawLine(rect(0.06, 0.5, 0.88, 0).topLeft(), rect(0.06, 0.5, 0.88, 0).topRight());
      break;
    case Icon::kHelp: {
      QFont font(QStringLiteral("DejaVu Sans"));
      font.setBold(true);
      font.setPixelSize(static_cast<int>(std::lround(s * 1.05)));
      p.setFont(font);
      p.setPen(colour);
      // The grown rectangle keeps the centre of the box but is three times as wide and high, which
      // leaves room for a line of text taller than the box.
      p.drawText(box.adjusted(-s, -s, s, s), Qt::AlignCenter, QStringLiteral("?"));
      break;
    }
  }
  p.restore();
}

}  // namespace skingen
