// Paints the About window's river landscape and saves it as JPEG.
// Everything is drawn here, so the picture needs no binary asset in the tree.

#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRadialGradient>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The key lists in makeScene and the reed bed centres in paintReeds are written for this width. A
// wider picture would need new keys, because interp stays flat past the last one.
constexpr int W = 394;
constexpr int H = 259;
// Keep this a whole number: the painters use it as a coordinate, while paintWater truncates it to
// a row index, and both must mean the same line.
constexpr double Shore = 145.0;  // the far bank's water line, also the mirror axis

// Own generator and conversions: the std distributions differ between
// standard libraries, and the picture must not change between builds.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state(seed) {}
    // The state only steps by a constant, with unsigned wraparound, which the language defines;
    // the shifts and multiplications then scatter those even steps into unrelated values. A seed
    // of zero works as well as any other.
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53. The result
    // can be 0 but stays below 1, which the table lookups and weighted choices depend on.
    double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    // Scales one draw, so int(range(0, 4)) yields 0, 1, 2 or 3. With a nonzero a, rounding may in
    // rare cases land on b itself.
    double range(double a, double b) { return a + (b - a) * unit(); }
    bool chance(double p) { return unit() < p; }

private:
    std::uint64_t state;
};

// Smooth 1-D value noise, used for every natural outline.
class Noise {
public:
    // Takes size draws from the shared generator, so adding, removing or moving a Noise object
    // shifts all random values drawn after it. The size must be positive, since at() divides by
    // it.
    Noise(Rng& rng, int size) : values(size) {
        for (double& v : values) v = rng.range(-1.0, 1.0);
    }
    // Blends the two table entries around t and repeats after size units. For t = -0.25 and 64
    // entries, floor gives -1, the double modulo turns that into index 63, the right neighbour
    // wraps to 0 and the blend position is 0.75.
    double at(double t) const {
        const int n = int(values.size());
        const double f = std::floor(t);
        const int i = ((int(f) % n) + n) % n;
        const int j = (i + 1) % n;
        double u = t - f;
        // Smoothstep has zero slope at both ends, so neighbouring segments join without a kink.
        u = u * u * (3.0 - 2.0 * u);
        return values[i] + (values[j] - values[i]) * u;
    }
    // Several octaves; roughly in [-1, 1].
    double fbm(double x, double wavelength, int octaves) const {
        // Each octave halves the amplitude and the wavelength. The shift of 17.31 per octave keeps
        // them from reading the same table entries at x = 0.
        double sum = 0, amp = 0.5, freq = 1.0 / wavelength;
        for (int k = 0; k < octaves; ++k) {
            sum += amp * at(x * freq + k * 17.31);
            amp *= 0.5;
            freq *= 2.0;
        }
        // The amplitudes add up to less than 1, so this factor widens the result. The hard limits
        // are 1.2 for two octaves, 1.4 for three and 1.5 for four.
        return sum * 1.6;
    }

private:
    std::vector<double> values;
};

// Eases between neighbouring keys and holds the end values outside them. The keys must not be
// empty and must ascend in x. Between (140, 108) and (150, 88), x = 142.5 gives t = 0.25, eased to
// 0.156, so y is about 104.9.
double interp(const std::vector<QPointF>& keys, double x) {
    if (x <= keys.front().x()) return keys.front().y();
    for (size_t i = 1; i < keys.size(); ++i) {
        if (x <= keys[i].x()) {
            const QPointF a = keys[i - 1], b = keys[i];
            double t = (x - a.x()) / (b.x() - a.x());
            t = t * t * (3.0 - 2.0 * t);
            return a.y() + (b.y() - a.y()) * t;
        }
    }
    return keys.back().y();
}

// Blends alpha along with the colour channels. Clamping t lets callers pass a slightly
// overshooting ratio without leaving the range fromRgbF accepts.
QColor mix(const QColor& a, const QColor& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return QColor::fromRgbF(
        float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
        float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// Takes the colour by value, so the caller's copy keeps its alpha; the clamp is there because
// setAlpha accepts only 0 to 255.
QColor withAlpha(QColor c, int alpha) {
    c.setAlpha(std::clamp(alpha, 0, 255));
    return c;
}

// A profile holds one y per pixel column.
struct Profile {
    // One entry more than there are columns, so that x = W, the right-hand end of the outlines,
    // has its own value.
    std::vector<double> y = std::vector<double>(W + 1, 0.0);
    // Rounds to the nearest column and clamps, so callers may ask beyond the picture. paintForest
    // does so: x = -6 reads column 0.
    double at(double x) const {
        const int i = std::clamp(int(std::lround(x)), 0, W);
        return y[size_t(i)];
    }
};

// Shared outlines, built once by makeScene and only read by the painters, so that cliff, forest
// and hills agree on where they meet. As y grows downwards, a smaller value is a higher edge.
struct Scene {
    Profile cliffTop;  // upper edge of the limestone
    Profile treeLine;  // upper edge of the forest on the hillside
    Profile ridge;     // distant hills on the left
    // Equals the first x in cliffKeys; change both together. The cliffTop entries left of it exist
    // but outline nothing.
    double cliffStart = 126;
    // Centre x of each cleft. makeScene notches the rim here, and paintCliffs cuts its columns and
    // paints the shadows at the same places.
    std::vector<double> gullies;
};

// Turns hand-placed keys plus noise into one y per column. The three noise tables take 192 draws
// before anything is painted, and they live only as long as this call.
Scene makeScene(Rng& rng) {
    Scene s;
    Noise n1(rng, 64), n2(rng, 64), n3(rng, 64);
    s.gullies = {206.0, 247.0, 309.0, 356.0};

    const std::vector<QPointF> cliffKeys = {
        {126, 130}, {140, 108}, {150, 88}, {160, 72}, {170, 63}, {184, 54}, {198, 49}, {212, 45}, {224, 36}, {238, 31},
        {254, 28},  {270, 25},  {288, 23}, {304, 18}, {320, 15}, {338, 16}, {356, 11}, {376, 9},  {394, 7}};
    // Three layers add up: the smooth keyed outline with long-wave noise, the jags, and the gully
    // notches. The jags are rounded to whole steps of 1.2 px: noise of 0.4 doubles to 0.8, rounds
    // to 1 and moves the rim down by 1.2 px.
    for (int x = 0; x <= W; ++x) {
        double y = interp(cliffKeys, x) + 3.0 * n1.fbm(x, 38, 4);
        // Small jags: limestone breaks in blocks, not in curves.
        y += 1.2 * std::round(n2.fbm(x, 7, 2) * 2.0);
        // Lowers the rim in a bell shape around each gully: 6 px at its centre, about 2.2 px at a
        // distance of 4.5 px, and next to nothing beyond 10 px.
        for (double g : s.gullies) y += 6.0 * std::exp(-((x - g) / 4.5) * ((x - g) / 4.5));
        s.cliffTop.y[size_t(x)] = y;
    }

    const std::vector<QPointF> treeKeys = {{0, 118},  {40, 116}, {80, 114}, {112, 112}, {134, 107},
                                           {154, 99}, {176, 92}, {202, 89}, {232, 87},  {262, 85},
                                           {292, 88}, {322, 86}, {352, 83}, {394, 87}};
    for (int x = 0; x <= W; ++x) s.treeLine.y[size_t(x)] = interp(treeKeys, x) + 2.5 * n3.fbm(x, 30, 3);

    const std::vector<QPointF> ridgeKeys = {{0, 103}, {28, 98}, {58, 101}, {92, 95}, {124, 100}, {150, 96}, {180, 101}};
    // Reads n1 a second time, with an offset and a much shorter wavelength, so the ridge does not
    // echo the cliff rim and no fourth table is needed.
    for (int x = 0; x <= W; ++x) s.ridge.y[size_t(x)] = interp(ridgeKeys, x) + 1.5 * n1.fbm(x + 500, 9, 3);
    return s;
}

// A filled stroke along a polyline, tapering from w0 to w1 (reed stalks, leaves).
QPainterPath taperedStroke(const std::vector<QPointF>& pts, double w0, double w1, bool leafShape) {
    // Needs at least two points: the position along the stroke is divided by n - 1, and the path
    // starts from the first offset point.
    const size_t n = pts.size();
    std::vector<QPointF> left, right;
    for (size_t i = 0; i < n; ++i) {
        // The direction at a point comes from its two neighbours, which smooths the outline at
        // bends. The end points fall back to their single neighbour.
        const QPointF a = pts[i == 0 ? 0 : i - 1];
        const QPointF b = pts[i + 1 < n ? i + 1 : n - 1];
        QPointF d = b - a;
        const double len = std::hypot(d.x(), d.y());
        // If the neighbours coincide, the direction stays zero and both edges meet at the point,
        // instead of a division by zero spoiling the path.
        if (len > 0) d /= len;
        const QPointF normal(-d.y(), d.x());
        const double t = double(i) / double(n - 1);
        double w = w0 + (w1 - w0) * t;
        // Leaves ignore w1. Their width starts near 0.19 of w0, peaks at about 0.8 of w0 some 40%
        // along, and reaches zero at t = 0.85. The min() holds the sine there, because a negative
        // base under a fractional power would give NaN.
        if (leafShape)
            w = w0 * std::pow(std::sin(std::numbers::pi * std::min(1.0, t * 1.15 + 0.02)), 0.6) * (1.0 - 0.5 * t);
        left.push_back(pts[i] + normal * (w * 0.5));
        right.push_back(pts[i] - normal * (w * 0.5));
    }
    QPainterPath path(left.front());
    for (size_t i = 1; i < n; ++i) path.lineTo(left[i]);
    // Returns along the other edge from tip to root, so the outline closes without crossing
    // itself. Testing before decrementing lets the unsigned index reach 0 and still end the loop.
    for (size_t i = n; i-- > 0;) path.lineTo(right[i]);
    path.closeSubpath();
    return path;
}

// Samples a quadratic Bezier curve at steps + 1 points, both ends included; steps must be
// positive. The curve is pulled towards p1 without passing through it: halfway, the weights are
// 1/4, 1/2 and 1/4. paintReed relies on the point count when it picks points by index.
std::vector<QPointF> quadCurve(QPointF p0, QPointF p1, QPointF p2, int steps) {
    std::vector<QPointF> pts;
    for (int i = 0; i <= steps; ++i) {
        const double t = double(i) / steps;
        const double u = 1.0 - t;
        pts.push_back(p0 * (u * u) + p1 * (2 * u * t) + p2 * (t * t));
    }
    return pts;
}

void paintSky(QPainter& p) {
    QLinearGradient g(0, 0, 0, Shore);
    g.setColorAt(0.0, QColor(74, 120, 184));
    g.setColorAt(0.35, QColor(122, 162, 212));
    g.setColorAt(0.7, QColor(182, 206, 226));
    g.setColorAt(1.0, QColor(222, 230, 228));
    // Stops at the shore because paintWater later writes all the rows below it.
    p.fillRect(QRectF(0, 0, W, Shore), g);

    // Warm glow where the sun sits, off the upper left.
    QRadialGradient sun(QPointF(-20, 10), 190);
    // Both stops share one colour and only the alpha falls, so the glow thins out without turning
    // grey. With a radius of 190 around x = -20 it ends near x = 170.
    sun.setColorAt(0.0, QColor(255, 246, 220, 110));
    sun.setColorAt(1.0, QColor(255, 246, 220, 0));
    p.fillRect(QRectF(0, 0, W, Shore), sun);
}

// Box blur of a premultiplied layer; softens cloud edges.
void boxBlur(QImage& img, int radius) {
    // Expects 32 bits per pixel, as the scan lines are read as QRgb.
    const int w = img.width(), h = img.height();
    // The first pass blurs along rows, the second along columns, which together equal a square
    // blur at far less work. Each pass reads from a copy, so pixels already blurred do not feed
    // into their neighbours.
    for (int pass = 0; pass < 2; ++pass) {
        const QImage src = img.copy();
        for (int y = 0; y < h; ++y) {
            auto* dst = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < w; ++x) {
                int a = 0, r = 0, g = 0, b = 0, n = 0;
                for (int k = -radius; k <= radius; ++k) {
                    // Past the border the edge pixel is repeated, so n is the same for all pixels
                    // and the rim does not darken.
                    const int sx = pass == 0 ? std::clamp(x + k, 0, w - 1) : x;
                    const int sy = pass == 1 ? std::clamp(y + k, 0, h - 1) : y;
                    const QRgb c = reinterpret_cast<const QRgb*>(src.constScanLine(sy))[sx];
                    a += qAlpha(c);
                    r += qRed(c);
                    g += qGreen(c);
                    b += qBlue(c);
                    ++n;
                }
                // The averages are packed as they are. With premultiplied input no colour sum
                // exceeds the alpha sum, and dividing both by n keeps that order, so the pixel
                // stays valid for its format.
                dst[x] = qRgba(r / n, g / n, b / n, a / n);
            }
        }
    }
}

// One cumulus: a dome of puffs lit from the upper left, with a flat grey base.
void paintCloud(QPainter& p, Rng& rng, double cx, double base, double width, double height) {
    // The cloud gets a transparent layer of its own, since the compositing modes below act on
    // existing alpha and would otherwise work on the sky. Being picture-sized, it uses the same
    // coordinates and is drawn back at 0, 0.
    QImage layer(W, H, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    struct Puff {
        double x, y, r;
    };
    std::vector<Puff> puffs;
    // Big lobes trace the dome; small puffs on their upper rims give the
    // cauliflower edge; flat puffs along the base fill it out.
    const int lobes = std::max(3, int(width / 16));
    for (int i = 0; i < lobes; ++i) {
        // Spreads the lobes from -0.85 to 0.85 of the half width. Each one is jittered only within
        // its own slot, so they keep their order and leave no large gap.
        const double u = -0.85 + 1.7 * (i + rng.range(0.2, 0.8)) / lobes;
        // The dome height at this position: full at the centre and about half at u = 0.85, where 1
        // - u * u is 0.2775.
        const double dome = height * std::pow(std::max(0.0, 1.0 - u * u), 0.55);
        const double r = std::max(3.0, dome * rng.range(0.36, 0.52));
        // Adding r puts the centre one radius below the wanted top, so the lobe's upper edge, not
        // its middle, traces the dome.
        const Puff lobe{cx + u * width * 0.5, base - dome * rng.range(0.85, 1.05) + r, r};
        puffs.push_back(lobe);
        const int small = 3 + int(rng.range(0, 4));
        for (int k = 0; k < small; ++k) {
            // With y pointing down, these angles all have a negative sine, so the small puffs sit
            // on the upper half of the lobe.
            const double a = rng.range(-2.8, -0.35);
            const double sr = lobe.r * rng.range(0.3, 0.5);
            // Places the centre just inside the lobe's rim, so the puff is attached yet more than
            // half its radius sticks out.
            const double d = lobe.r - sr * rng.range(0.05, 0.45);
            puffs.push_back({lobe.x + std::cos(a) * d, lobe.y + std::sin(a) * d, sr});
        }
    }
    // These puffs reach a little below the base line; the cut further down trims them to the flat
    // underside.
    for (double bx = cx - width * 0.45; bx < cx + width * 0.45; bx += height * 0.3) {
        const double r = height * rng.range(0.2, 0.3);
        puffs.push_back({bx + rng.range(-2, 2), base - r * 0.7, r});
    }
    {
        // The inner block ends this painter before boxBlur reads and writes the layer's pixels
        // directly.
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        lp.setPen(Qt::NoPen);
        // The silhouette in the shadow colour, then sunlight laid over it from
        // the upper left, kept inside: crevices stay grey, no puff gets a rim.
        for (const Puff& pf : puffs) {
            QRadialGradient g(QPointF(pf.x, pf.y), pf.r);
            g.setColorAt(0.0, QColor(196, 204, 220));
            g.setColorAt(0.85, QColor(196, 204, 220));
            g.setColorAt(1.0, QColor(196, 204, 220, 0));
            lp.setBrush(g);
            lp.drawEllipse(QPointF(pf.x, pf.y), pf.r, pf.r * 0.94);
        }
        // SourceAtop leaves the layer's alpha unchanged. The two shading rectangles below can
        // therefore be much larger than the cloud and still colour only its silhouette.
        lp.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        for (const Puff& pf : puffs) {
            const QPointF c(pf.x - pf.r * 0.25, pf.y - pf.r * 0.3);
            QRadialGradient g(c, pf.r * 0.8);
            g.setColorAt(0.0, QColor(255, 255, 252, 255));
            g.setColorAt(0.45, QColor(253, 252, 250, 220));
            g.setColorAt(1.0, QColor(250, 250, 250, 0));
            lp.setBrush(g);
            lp.drawEllipse(c, pf.r * 0.8, pf.r * 0.8);
        }
        // Shade the underside and the side away from the sun.
        QLinearGradient under(0, base - height * 0.6, 0, base);
        under.setColorAt(0.0, QColor(140, 150, 174, 0));
        under.setColorAt(0.7, QColor(140, 150, 174, 120));
        under.setColorAt(1.0, QColor(132, 142, 166, 200));
        lp.fillRect(QRectF(cx - width, base - height * 1.5, width * 2, height * 2), under);
        QLinearGradient side(cx - width * 0.1, 0, cx + width * 0.55, 0);
        side.setColorAt(0.0, QColor(150, 160, 182, 0));
        side.setColorAt(1.0, QColor(150, 160, 182, 80));
        lp.fillRect(QRectF(cx - width, base - height * 1.5, width * 2, height * 2), side);
        // Flatten the base softly.
        lp.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        // DestinationOut removes as much of the layer as the brush has alpha: nothing 2 px above
        // the base, everything from 2.5 px below it. The last stop continues downwards, so the
        // rest of the rectangle is cleared too.
        QLinearGradient cut(0, base - 2.0, 0, base + 2.5);
        cut.setColorAt(0.0, QColor(0, 0, 0, 0));
        cut.setColorAt(1.0, QColor(0, 0, 0, 255));
        lp.fillRect(QRectF(cx - width, base - 2.0, width * 2, height * 2), cut);
    }
    boxBlur(layer, 1);
    p.drawImage(0, 0, layer);
}

void paintClouds(QPainter& p, Rng& rng) {
    // Thin high haze streaks first.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 8; ++i) {
        const double x = rng.range(-20, 210), y = rng.range(6, 96);
        const double w = rng.range(40, 100), h = rng.range(2.0, 4.5);
        QRadialGradient g(QPointF(x, y), w * 0.5);
        g.setColorAt(0.0, QColor(255, 255, 255, 70));
        g.setColorAt(1.0, QColor(255, 255, 255, 0));
        // Squashes a round gradient into a flat streak about its own centre. For w = 80 and h = 4
        // the vertical scale is 0.1, so the radius of 40 shrinks to 4. The saved state keeps the
        // scaling from piling up over the loop.
        p.save();
        p.translate(x, y);
        p.scale(1.0, h / (w * 0.5));
        p.translate(-x, -y);
        p.setBrush(g);
        p.drawEllipse(QPointF(x, y), w * 0.5, w * 0.5);
        p.restore();
    }
    // The numbers are centre x, base y, width and height. Later clouds cover earlier ones, and
    // changing one also changes how many random values the painters after it find used up.
    paintCloud(p, rng, 168, 34, 62, 20);
    paintCloud(p, rng, 62, 62, 116, 50);
    paintCloud(p, rng, 134, 86, 52, 13);
    paintCloud(p, rng, 10, 90, 40, 11);
}

// The ridge runs on to x = 190, behind the cliff and forest painted later, so its straight
// right-hand side does not show.
void paintDistantHills(QPainter& p, Rng& rng, const Scene& s) {
    QPainterPath ridge(QPointF(0, Shore));
    for (int x = 0; x <= 190; ++x) ridge.lineTo(x, s.ridge.at(x));
    ridge.lineTo(190, Shore);
    ridge.closeSubpath();
    QLinearGradient g(0, 94, 0, 118);
    g.setColorAt(0.0, QColor(156, 174, 182));
    g.setColorAt(1.0, QColor(122, 144, 140));
    p.fillPath(ridge, g);

    // Hazy woods on the far hills: blurred dabs, darker low down.
    p.save();
    // Keeps the dabs off the sky; those near the crest would otherwise spill over it.
    p.setClipPath(ridge);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 160; ++i) {
        const double x = rng.range(0, 190);
        const double y = rng.range(s.ridge.at(x) + 1, 118);
        const double r = rng.range(1.5, 4);
        const QColor c = rng.chance(0.6) ? QColor(104, 128, 122) : QColor(170, 186, 190);
        QRadialGradient dab(QPointF(x, y), r);
        dab.setColorAt(0.0, withAlpha(c, 70));
        dab.setColorAt(1.0, withAlpha(c, 0));
        p.setBrush(dab);
        p.drawEllipse(QPointF(x, y), r * 1.5, r);
    }
    // Drops the clip as well, which would otherwise cut the nearer ridge to the outline of the
    // farther one.
    p.restore();

    // A nearer, greener ridge in front of it on the far left.
    QPainterPath nearer(QPointF(0, Shore));
    // A parabola with its crest at x = 40, y = 108, falling to y = 117 at x = 140, with a sine
    // ripple of 1.2 px on top.
    for (int x = 0; x <= 140; ++x) nearer.lineTo(x, 108.0 + 0.0009 * (x - 40) * (x - 40) + 1.2 * std::sin(x * 0.11));
    nearer.lineTo(140, Shore);
    nearer.closeSubpath();
    QLinearGradient ng(0, 106, 0, 118);
    ng.setColorAt(0.0, QColor(108, 132, 118));
    ng.setColorAt(1.0, QColor(86, 110, 94));
    p.fillPath(nearer, ng);
}

// A band between two wandering vertical edges, from y0 to y1.
QPainterPath verticalBand(const Noise& edge, double xl, double xr, double y0, double y1, double seedL, double seedR) {
    // The wobble depends only on y plus a seed. If one band's right edge and the next band's left
    // edge get the same x and seed, they follow the same curve and the two fit together.
    std::vector<QPointF> l, r;
    // About one point per 4 px and at least two steps: a 10 px block gets 2, a 40 px block gets
    // 10.
    const int steps = std::max(2, int((y1 - y0) / 4));
    for (int k = 0; k <= steps; ++k) {
        const double y = y0 + (y1 - y0) * k / steps;
        l.emplace_back(xl + 1.5 * edge.fbm(y + seedL, 14, 2), y);
        r.emplace_back(xr + 1.5 * edge.fbm(y + seedR, 14, 2), y);
    }
    QPainterPath path(l.front());
    for (const QPointF& pt : l) path.lineTo(pt);
    for (size_t k = r.size(); k-- > 0;) path.lineTo(r[k]);
    path.closeSubpath();
    return path;
}

// Works from broad to fine inside a clip shaped like the cliff: base colour, blocks, stains,
// gullies, streaks, grain, cracks, then the mossy foot and bushes. Each step paints over the one
// before. Only the scrub on the rim is drawn after the clip is lifted.
void paintCliffs(QPainter& p, Rng& rng, const Scene& s) {
    // Lies well below the tree line, so the forest painted afterwards hides this straight lower
    // edge.
    constexpr double Bottom = 132.0;
    QPainterPath cliff(QPointF(s.cliffStart, Bottom));
    for (int x = int(s.cliffStart); x <= W; ++x) cliff.lineTo(x, s.cliffTop.at(x));
    cliff.lineTo(W, Bottom);
    cliff.closeSubpath();

    p.save();
    p.setClipPath(cliff);
    p.setPen(Qt::NoPen);

    QLinearGradient base(0, 5, 0, 110);
    base.setColorAt(0.0, QColor(240, 238, 230));
    base.setColorAt(0.55, QColor(230, 226, 214));
    base.setColorAt(1.0, QColor(204, 198, 182));
    p.fillRect(QRectF(s.cliffStart, 0, W - s.cliffStart, Bottom), base);

    // Facets: the rock breaks into columns and blocks, each turned a little
    // differently to the sun, so each gets one flat tone.
    const QColor tones[] = {QColor(249, 248, 243), QColor(242, 240, 233), QColor(231, 228, 219),
                            QColor(216, 213, 204), QColor(198, 195, 187), QColor(236, 229, 212)};
    // One weight per entry of tones, adding up to 1. Keep both tables and the loop bound in
    // pickTone the same length.
    const double toneWeights[] = {0.18, 0.22, 0.2, 0.17, 0.12, 0.11};
    // Walks through the weights, subtracting each one passed. For u = 0.5, taking away 0.18 and
    // 0.22 leaves 0.10, which is below 0.2, so the third tone is chosen. The last return catches
    // rounding in the subtractions.
    auto pickTone = [&]() {
        double u = rng.unit();
        for (int i = 0; i < 6; ++i) {
            if (u < toneWeights[i]) return tones[i];
            u -= toneWeights[i];
        }
        return tones[1];
    };
    Noise edge(rng, 64);
    // Starts 4 px outside the clip, as an edge wanders by up to 1.8 px and could otherwise leave a
    // bare strip at the left.
    double x = s.cliffStart - 4;
    int column = 0;
    while (x < W) {
        double w = rng.range(5, 24);
        // Narrows a column that would straddle a gully. With x = 200, w = 12 and a gully at 206,
        // the width becomes 6. Gullies within 2 px of either edge are left alone, which avoids
        // slivers.
        for (double g : s.gullies)
            if (g > x + 2 && g < x + w - 2) w = g - x;  // a gully always ends a column
        // The right seed of one column is the left seed of the next, so both draw the same shared
        // edge.
        const double seedL = column * 40.0, seedR = (column + 1) * 40.0;
        // Starting at the picture's top rather than at the rim is enough, as the clip trims
        // whatever lies above the rock.
        double y = 0;
        const double top = s.cliffTop.at(x + w * 0.5);
        const QColor columnTone = pickTone();
        while (y < Bottom) {
            double next = rng.chance(0.4) ? rng.range(top + 10, top + 60) : Bottom;
            // Forces a block at least 10 px tall. The drawn ledge may lie above the current y, and
            // without this the loop could step backwards and fail to end. With y = 70 and a drawn
            // 50, the next ledge is at 80.
            next = std::max(next, y + 10);
            const QPainterPath block = verticalBand(edge, x, x + w, y, std::min(next, Bottom), seedL, seedR);
            const QColor tone = mix(columnTone, pickTone(), 0.35);
            // The gradient begins at the rim for the topmost block, so its light end is not spent
            // on the part that is clipped away.
            QLinearGradient bg(0, std::max(y, top), 0, std::min(next, Bottom));
            bg.setColorAt(0.0, tone.lighter(102));
            bg.setColorAt(1.0, tone.darker(107));
            p.fillPath(block, bg);
            // Shadow on the side turned away from the sun.
            QLinearGradient sg(x + w * 0.55, 0, x + w, 0);
            sg.setColorAt(0.0, QColor(120, 116, 108, 0));
            sg.setColorAt(1.0, QColor(120, 116, 108, int(rng.range(30, 90))));
            p.fillPath(block, sg);
            if (next < Bottom) {
                // A ledge: lit top edge, shadow under the overhang.
                QLinearGradient lg(0, next, 0, next + 4);
                lg.setColorAt(0.0, QColor(104, 100, 92, 150));
                lg.setColorAt(1.0, QColor(104, 100, 92, 0));
                p.fillRect(QRectF(x, next, w, 4), lg);
                p.fillRect(QRectF(x, next - 0.8, w, 0.8), QColor(255, 255, 250, 110));
            }
            y = next;
        }
        // The joint between two columns.
        QPainterPath joint;
        // Repeats the edge formula of verticalBand with the same seed, so the dark joint lies on
        // the seam between the columns. The exact comparison with top - 2 holds on the first pass
        // because yy was just set from that expression.
        for (double yy = top - 2; yy < Bottom; yy += 4) {
            const QPointF pt(x + w + 1.5 * edge.fbm(yy + seedR, 14, 2), yy);
            if (yy == top - 2)
                joint.moveTo(pt);
            else
                joint.lineTo(pt);
        }
        p.strokePath(joint, QPen(QColor(112, 108, 100, int(rng.range(40, 120))), 0.7));
        x += w;
        ++column;
    }

    // Broad grey and ochre toning over the blocks.
    for (int i = 0; i < 40; ++i) {
        const double tx = rng.range(s.cliffStart + 10, W), ty = rng.range(15, 100);
        const double r = rng.range(6, 22);
        QRadialGradient g(QPointF(tx, ty), r);
        const QColor c = rng.chance(0.3) ? QColor(184, 166, 132) : QColor(128, 128, 126);
        g.setColorAt(0.0, withAlpha(c, int(rng.range(35, 80))));
        g.setColorAt(1.0, withAlpha(c, 0));
        p.setBrush(g);
        p.drawEllipse(QPointF(tx, ty), r * 0.5, r);
    }

    // Weathering curtains: broad grey stains hanging below the rim and ledges.
    for (int i = 0; i < 16; ++i) {
        const double cxw = rng.range(s.cliffStart + 20, W);
        const double y0 = s.cliffTop.at(cxw) + rng.range(0, 18);
        const double len = rng.range(18, 55), half = rng.range(2, 7);
        QPainterPath curtain(QPointF(cxw - half, y0));
        // Two curves run down to a point and back up the other side; the gradient has faded out by
        // the time they reach that point.
        curtain.cubicTo(cxw - half * 1.1, y0 + len * 0.5, cxw - half * 0.3, y0 + len * 0.8, cxw, y0 + len);
        curtain.cubicTo(cxw + half * 0.4, y0 + len * 0.7, cxw + half, y0 + len * 0.4, cxw + half, y0);
        curtain.closeSubpath();
        QLinearGradient cg(0, y0, 0, y0 + len);
        const QColor c = rng.chance(0.7) ? QColor(132, 132, 128) : QColor(160, 146, 118);
        cg.setColorAt(0.0, withAlpha(c, int(rng.range(60, 110))));
        cg.setColorAt(1.0, withAlpha(c, 0));
        p.fillPath(curtain, cg);
    }

    // Gullies: deep clefts in shadow, with scrub growing inside.
    for (double g : s.gullies) {
        const double y0 = s.cliffTop.at(g) - 2;
        std::vector<QPointF> l, r;
        for (int k = 0; k <= 20; ++k) {
            const double y = y0 + (Bottom - y0) * k / 20.0;
            // The half width is at least 0.8 px and grows by 1.4 px towards the foot, so the two
            // sides cannot cross. The right side is 1.6 times as wide.
            const double half = 1.4 + 0.6 * std::sin(k * 0.9 + g) + k * 0.07;
            const double cxg = g + 1.2 * edge.fbm(y + g, 10, 2);
            l.emplace_back(cxg - half, y);
            r.emplace_back(cxg + half * 1.6, y);
        }
        QPainterPath cleft(l.front());
        for (const QPointF& pt : l) cleft.lineTo(pt);
        for (size_t k = r.size(); k-- > 0;) cleft.lineTo(r[k]);
        cleft.closeSubpath();
        QLinearGradient cgd(g - 2, 0, g + 4, 0);
        cgd.setColorAt(0.0, QColor(96, 94, 88, 230));
        cgd.setColorAt(1.0, QColor(150, 146, 136, 150));
        p.fillPath(cleft, cgd);
        for (int k = 0; k < 5; ++k) {
            const double y = rng.range(y0 + 10, s.treeLine.at(g));
            p.setBrush(QColor(50, 70, 38, 210));
            p.drawEllipse(QPointF(g + rng.range(-1.0, 1.5), y), rng.range(1.0, 2.0), rng.range(0.8, 1.6));
        }
    }

    // Rain streaks run down from the ledges.
    for (int i = 0; i < 140; ++i) {
        const double sx = rng.range(s.cliffStart, W);
        const double y = rng.range(s.cliffTop.at(sx), 100);
        const double len = rng.range(5, 28);
        QLinearGradient sg(0, y, 0, y + len);
        const QColor c(124, 120, 110, int(rng.range(25, 55)));
        sg.setColorAt(0.0, c);
        sg.setColorAt(1.0, withAlpha(c, 0));
        // The pen takes the gradient as its brush, so a streak fades along its own length.
        p.setPen(QPen(QBrush(sg), rng.range(0.6, 2.0)));
        p.drawLine(QPointF(sx, y), QPointF(sx + rng.range(-0.5, 0.5), y + len));
    }
    // Without this reset, the streak pen would outline the grain and the bushes that follow.
    p.setPen(Qt::NoPen);

    // Grain of the stone.
    for (int i = 0; i < 900; ++i) {
        const double gx = rng.range(s.cliffStart, W), gy = rng.range(0, 110);
        const bool dark = rng.chance(0.6);
        p.setBrush(dark ? QColor(110, 106, 98, int(rng.range(20, 50))) : QColor(255, 255, 252, 60));
        p.drawRect(QRectF(gx, gy, 1, 1));
    }

    // Cracks: fine, mostly vertical, with a lit lip beside them.
    for (int i = 0; i < 26; ++i) {
        double cxk = rng.range(s.cliffStart + 8, W);
        double y = s.cliffTop.at(cxk) + rng.range(2, 30);
        const double len = rng.range(8, 40);
        QPainterPath crack(QPointF(cxk, y));
        double drift = rng.range(-0.2, 0.2);
        for (double t = 0; t < len; t += 2.0) {
            // A random walk in direction, limited to 0.5 px sideways per 2 px down, so a crack
            // wanders yet stays within about 14 degrees of vertical.
            drift = std::clamp(drift + rng.range(-0.25, 0.25), -0.5, 0.5);
            cxk += drift;
            y += 2.0;
            crack.lineTo(cxk, y);
            if (rng.chance(0.05)) {  // short side branch
                const QPointF here(cxk, y);
                crack.lineTo(cxk + rng.range(-4, 4), y + rng.range(2, 5));
                // Goes back to where the branch left, so the main crack continues from there
                // instead of from the branch's tip.
                crack.moveTo(here);
            }
        }
        // The light copy goes down first, shifted to the right, so the dark line covers all but
        // its lip.
        p.strokePath(crack.translated(0.8, 0.2), QPen(QColor(255, 255, 250, 80), 0.6));
        p.strokePath(crack, QPen(QColor(98, 94, 86, int(rng.range(110, 180))), rng.range(0.5, 0.9)));
    }

    // The foot of the cliff is earthy and mossy where it meets the trees.
    for (int xx = int(s.cliffStart); xx < W; ++xx) {
        const double ty = s.treeLine.at(xx);
        QLinearGradient fg(0, ty - 16, 0, ty);
        fg.setColorAt(0.0, QColor(128, 130, 100, 0));
        fg.setColorAt(1.0, QColor(98, 106, 74, 190));
        p.fillRect(QRectF(xx, ty - 16, 1, 16), fg);
    }

    // Small bushes clinging to ledges.
    for (int i = 0; i < 16; ++i) {
        const double bx = rng.range(s.cliffStart + 20, W);
        const double top = s.cliffTop.at(bx) + 8;
        // Near the left end the rim and the trees come close, and the plain range would run upside
        // down. At x = 146, before noise, top is about 103 and the tree line less 8 about 94, so
        // the bush lands between 103 and 104.
        const double by = rng.range(top, std::max(top + 1, s.treeLine.at(bx) - 8));
        p.setBrush(QColor(116, 112, 100, 50));
        p.drawEllipse(QPointF(bx + 1, by + 2.5), 3.5, 1.4);
        const int dots = int(rng.range(4, 10));
        for (int k = 0; k < dots; ++k) {
            const QPointF c(bx + rng.range(-3.5, 3.5), by + rng.range(-1.5, 1.2));
            const double r = rng.range(0.6, 1.4);
            p.setBrush(mix(QColor(44, 64, 34), QColor(96, 116, 58), rng.unit()));
            p.drawEllipse(c, r * 1.2, r);
        }
    }
    // Lifts the clip, since the scrub that follows stands above the rim.
    p.restore();

    // Scrub and a few small trees along the cliff top, against the sky.
    for (double xx = s.cliffStart + 6; xx < W; xx += rng.range(1.0, 2.6)) {
        if (rng.chance(0.25)) continue;
        const bool tree = rng.chance(0.05);
        const double r = tree ? rng.range(2.8, 4.2) : rng.range(0.7, 1.8);
        // Trees are raised by 0.6 of their radius to show a trunk, while bushes sink slightly into
        // the rim. The trunk is drawn first, so the crown covers its upper end.
        const QPointF c(xx, s.cliffTop.at(xx) + (tree ? -r * 0.6 : r * 0.2));
        if (tree) {
            p.setPen(QPen(QColor(60, 52, 40), 0.7));
            p.drawLine(c, QPointF(c.x(), s.cliffTop.at(xx) + 1));
            p.setPen(Qt::NoPen);
        }
        QRadialGradient g(c, r, c - QPointF(r * 0.45, r * 0.5));
        g.setColorAt(0.0, QColor(96, 120, 60));
        g.setColorAt(0.6, QColor(54, 78, 40));
        g.setColorAt(1.0, QColor(36, 54, 30));
        p.setBrush(g);
        p.drawEllipse(c, r * 1.1, r * 0.85);
    }
}

// One broad-leaved crown: a few overlapping lit blobs.
void paintCrown(QPainter& p, Rng& rng, QPointF c, double r, const QColor& baseColor) {
    // Gives 3 to 5 blobs. The first sits in the centre and is the largest; the others overlap it
    // at 0.3 to 0.6 of the radius. The caller must have switched the pen off, or each blob gets an
    // outline.
    const int blobs = 3 + int(rng.range(0, 3));
    for (int k = 0; k < blobs; ++k) {
        const double a = rng.range(0, 2 * std::numbers::pi);
        const double d = k == 0 ? 0 : rng.range(0.3, 0.6) * r;
        const QPointF b = c + QPointF(std::cos(a) * d, std::sin(a) * d * 0.7);
        const double br = r * (k == 0 ? 0.85 : rng.range(0.5, 0.7));
        QRadialGradient g(b, br, b - QPointF(br * 0.45, br * 0.55));
        g.setColorAt(0.0, baseColor.lighter(135));
        g.setColorAt(0.5, baseColor);
        // The dark rim separates a crown from the ones behind it; without it the forest would
        // merge into one green area.
        g.setColorAt(0.92, baseColor.darker(170));
        g.setColorAt(1.0, withAlpha(baseColor.darker(190), 120));
        p.setBrush(g);
        p.drawEllipse(b, br, br * 0.92);
    }
    // Sunlit leaf clumps on the upper left.
    const QColor hl = baseColor.lighter(160);
    for (int k = 0; k < 2; ++k) {
        const QPointF d = c + QPointF(rng.range(-0.7, 0.1) * r, rng.range(-0.75, -0.1) * r);
        p.setBrush(withAlpha(hl, int(rng.range(50, 110))));
        p.drawEllipse(d, rng.range(0.5, 1.1), rng.range(0.4, 0.9));
    }
}

// Fills the slope with dark green first, so gaps between crowns look like shade and do not show
// the cliff or hills behind.
void paintForest(QPainter& p, Rng& rng, const Scene& s) {
    QPainterPath hill(QPointF(0, Shore + 1));
    for (int x = 0; x <= W; ++x) hill.lineTo(x, s.treeLine.at(x) + 2);
    hill.lineTo(W, Shore + 1);
    hill.closeSubpath();
    QLinearGradient g(0, 85, 0, Shore);
    g.setColorAt(0.0, QColor(34, 58, 30));
    g.setColorAt(1.0, QColor(18, 34, 20));
    p.fillPath(hill, g);
    p.setPen(Qt::NoPen);

    const QColor palette[] = {QColor(36, 64, 32), QColor(44, 74, 36), QColor(30, 56, 32), QColor(54, 84, 40),
                              QColor(28, 52, 38), QColor(42, 70, 44), QColor(38, 66, 30), QColor(66, 90, 44)};
    const double minTop = *std::min_element(s.treeLine.y.begin(), s.treeLine.y.end());

    // Rows from the back (up the slope) to the front (the bank).
    for (double y = minTop - 1; y < Shore + 2; y += 2.4) {
        // A random start for each row keeps the crowns of successive rows from lining up.
        double x = rng.range(-6, 0);
        while (x < W + 6) {
            const double top = s.treeLine.at(x);
            // Runs from 0 at the tree line to 1 at the shore. With top = 85 and y = 115 it is 0.5,
            // and the radius is 5.5 before its random part, so nearer trees come out larger.
            const double depthT = std::clamp((y - top) / (Shore - top), 0.0, 1.0);
            const double r = 3.4 + 4.2 * depthT + rng.range(-0.6, 1.2);
            // Leaves out crowns that would rise too far above the tree line. The step in x still
            // happens, so the row goes on.
            if (y >= top + r * 0.35) {
                // The upper limit of 7.99 keeps the index within 0 to 7, matching the eight
                // palette entries.
                QColor c = palette[int(rng.range(0, 7.99))];
                if (rng.chance(0.06)) c = QColor(96, 114, 54);  // an odd lighter tree
                // The lowest trees stand in the slope's shade.
                c = mix(c, QColor(16, 34, 26), depthT * 0.35);
                paintCrown(p, rng, QPointF(x, y), r, c);
            }
            x += r * rng.range(0.9, 1.5);
        }
    }

    // Groves in shadow and in sun, so the slope reads as masses, not texture.
    p.save();
    // Without the clip, groves near the tree line would tint the cliff and the sky.
    p.setClipPath(hill);
    for (int i = 0; i < 34; ++i) {
        const double gx = rng.range(-10, W + 10);
        const double gy = rng.range(s.treeLine.at(gx), Shore);
        const double r = rng.range(10, 28);
        const bool dark = rng.chance(0.6);
        const QColor c =
            dark ? QColor(8, 22, 14, int(rng.range(50, 100))) : QColor(150, 170, 80, int(rng.range(18, 36)));
        QRadialGradient grove(QPointF(gx, gy), r);
        grove.setColorAt(0.0, c);
        grove.setColorAt(1.0, withAlpha(c, 0));
        p.setBrush(grove);
        p.drawEllipse(QPointF(gx, gy), r * 1.4, r * 0.8);
    }
    p.restore();

    // Shade under the trees at the water line, and a strip of bank.
    QLinearGradient shade(0, Shore - 7, 0, Shore);
    shade.setColorAt(0.0, QColor(10, 22, 14, 0));
    shade.setColorAt(1.0, QColor(10, 22, 14, 200));
    p.fillRect(QRectF(0, Shore - 7, W, 7), shade);
    for (double x = 0; x < W; x += rng.range(3, 14)) {
        if (rng.chance(0.6)) continue;
        const double w = rng.range(2, 12), h = rng.range(0.6, 2.0);
        const QColor c = rng.chance(0.3) ? QColor(150, 146, 128, 150) : QColor(86, 80, 60, 170);
        QPainterPath bank(QPointF(x, Shore));
        // A quadratic curve rises only half as high as its control point, so setting that at 2h
        // makes a hump h high.
        bank.quadTo(x + w * 0.5, Shore - h * 2, x + w, Shore);
        bank.closeSubpath();
        p.fillPath(bank, c);
    }
}

// Adding 0.5 before truncation rounds to the nearest value: 200 and 101 at t = 0.5 give 151. Here
// t is not clamped and must be within 0 to 1. The result is opaque.
QRgb blendRgb(QRgb a, QRgb b, double t) {
    auto ch = [t](int x, int y) { return int(x + (y - x) * t + 0.5); };
    return qRgb(ch(qRed(a), qRed(b)), ch(qGreen(a), qGreen(b)), ch(qBlue(a), qBlue(b)));
}

// Mirror the scene about the water line, with ripples breaking it up.
void paintWater(QImage& img, Rng& rng) {
    // Works on raw scan lines, so the image must have 32 bits per pixel and the landscape's
    // painter must have ended before the call.
    const QImage above = img.copy();
    const int y0 = int(Shore);
    std::vector<double> rowJitter(H);
    for (double& j : rowJitter) j = rng.range(-1.0, 1.0);

    const QColor nearWater(54, 82, 92), farWater(30, 56, 74);
    for (int y = y0; y < H; ++y) {
        const double d = y - y0;
        const double dt = d / double(H - y0);
        // Steps upwards from the shore as the water row goes down: y = 145 reads row 144, y = 258
        // reads row 34. The factor 0.98 stretches the reflection slightly. Rows read lie above the
        // shore and rows written lie below it, so the water does not mirror itself.
        const int sy = std::clamp(y0 - 1 - int(d * 0.98), 0, y0 - 1);
        const int sy2 = std::max(0, sy - 1);
        // Sideways shifts grow with nearness, from a strength of 0.3 at the shore to about 4.8 at
        // the bottom row.
        const double amp = 0.3 + d * 0.04;
        const QRgb water = mix(nearWater, farWater, dt).rgb();
        const double tint = 0.22 + 0.28 * dt;
        const auto* src = reinterpret_cast<const QRgb*>(above.constScanLine(sy));
        const auto* src2 = reinterpret_cast<const QRgb*>(above.constScanLine(sy2));
        auto* dst = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < W; ++x) {
            // The sine bends smoothly along x, while rowJitter moves a whole row at once, which
            // breaks the mirror image into horizontal strips.
            const double shift =
                amp * (std::sin(x * 0.045 + d * 1.35 + std::sin(d * 0.23) * 2.0) * 0.7 + rowJitter[size_t(y)] * 0.6);
            // The limit of W - 1.001 leaves room for the right-hand neighbour: at most ix is 392
            // and ix + 1 is 393, the last pixel of the row.
            const double fx = std::clamp(x + shift, 0.0, W - 1.001);
            const int ix = int(fx);
            const double fr = fx - ix;
            const QRgb a = blendRgb(src[ix], src[ix + 1], fr);
            const QRgb b = blendRgb(src2[ix], src2[ix + 1], fr);
            QRgb refl = blendRgb(a, b, 0.5);
            // Dims the reflection, red the most and blue the least, so it looks darker and cooler
            // than the scene above.
            refl = qRgb(int(qRed(refl) * 0.86), int(qGreen(refl) * 0.88), int(qBlue(refl) * 0.9));
            dst[x] = blendRgb(refl, water, tint);
        }
    }

    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Ripple lines: bright where they catch the sky, dark in their troughs.
    for (int i = 0; i < 300; ++i) {
        const double y = rng.range(Shore + 1, H);
        const double d = y - Shore;
        // Nearer ripples are longer, and their pens below wider, which gives the flat surface its
        // depth.
        const double len = rng.range(3, 10) + d * rng.range(0.1, 0.45);
        const double x = rng.range(-20, W);
        const bool bright = rng.chance(0.5);
        const QColor c =
            bright ? QColor(214, 226, 236, int(rng.range(25, 70))) : QColor(14, 30, 40, int(rng.range(30, 70)));
        p.setPen(QPen(c, rng.range(0.6, 1.2) + d * 0.006, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(x, y), QPointF(x + len, y + rng.range(-0.2, 0.2)));
    }
    // A thin bright line where the still water meets the bank.
    for (double x = 0; x < W; x += rng.range(3, 12)) {
        const double len = rng.range(4, 18);
        p.setPen(QPen(QColor(200, 214, 210, int(rng.range(40, 100))), 0.8));
        p.drawLine(QPointF(x, Shore + 0.6), QPointF(x + len, Shore + 0.6));
    }
    // The near water is darker.
    QLinearGradient deep(0, Shore + 40, 0, H);
    deep.setColorAt(0.0, QColor(10, 26, 34, 0));
    deep.setColorAt(1.0, QColor(10, 26, 34, 110));
    p.fillRect(QRectF(0, Shore + 40, W, H - Shore - 40), deep);
}

// Roots the stalk 4 px below the picture so its cut end is hidden. The control point takes only a
// quarter of the lean, so the bend is mostly near the tip. Expects the pen to be off, because the
// bulrush head is meant to be brush only.
void paintReed(QPainter& p, Rng& rng, double baseX, double height, const QColor& color, double width) {
    const double lean = rng.range(-0.22, 0.22) * height;
    const QPointF p0(baseX, H + 4);
    const QPointF p1(baseX + lean * 0.25, H + 4 - height * 0.55);
    const QPointF p2(baseX + lean, H + 4 - height);
    const auto stalk = quadCurve(p0, p1, p2, 16);
    QLinearGradient g(baseX, 0, baseX + width * 2, 0);
    g.setColorAt(0.0, color.lighter(135));
    g.setColorAt(1.0, color.darker(125));
    p.fillPath(taperedStroke(stalk, width, width * 0.3, false), g);

    // Long leaves curving out and drooping from the stalk.
    const int leaves = int(rng.range(1, 4));
    for (int k = 0; k < leaves; ++k) {
        // Picks one of the lower points of the 17 on the stalk, so leaves do not sprout from the
        // thin tip.
        const size_t at = size_t(rng.range(2, 9));
        const QPointF s = stalk[at];
        const double side = rng.chance(0.5) ? 1.0 : -1.0;
        const double len = rng.range(0.4, 0.85) * height;
        // The control point is higher than the leaf's tip can be, so the leaf rises first and then
        // droops.
        const QPointF c1 = s + QPointF(side * len * 0.25, -len * 0.75);
        const QPointF e = s + QPointF(side * len * rng.range(0.55, 0.9), -len * rng.range(0.25, 0.65));
        const QColor lc = mix(color, QColor(70, 96, 40), rng.range(0.0, 0.5));
        QLinearGradient lg(s, e);
        lg.setColorAt(0.0, lc.darker(115));
        lg.setColorAt(1.0, lc.lighter(125));
        p.fillPath(taperedStroke(quadCurve(s, c1, e, 14), width * rng.range(1.0, 1.6), 0, true), lg);
    }

    // A bulrush head on some tall stalks.
    if (height > 60 && rng.chance(0.3)) {
        const QPointF a = stalk[12], b = stalk[14];
        // Takes the stalk's direction from the points on either side of the head's centre. After
        // the rotation the local x axis runs up the stalk, so the short line from 6 to 10 is the
        // spike above the head.
        const double angle = std::atan2(b.y() - a.y(), b.x() - a.x()) * 180.0 / std::numbers::pi;
        p.save();
        p.translate(stalk[13]);
        p.rotate(angle);
        QLinearGradient hg(0, -2, 0, 2);
        hg.setColorAt(0.0, QColor(140, 98, 62));
        hg.setColorAt(0.5, QColor(98, 64, 38));
        hg.setColorAt(1.0, QColor(58, 36, 22));
        p.setBrush(hg);
        p.drawRoundedRect(QRectF(-6, -1.9, 12, 3.8), 1.8, 1.8);
        p.setPen(QPen(color.darker(120), 0.7));
        p.drawLine(QPointF(6, 0), QPointF(10, 0));
        p.setPen(Qt::NoPen);
        p.restore();
    }
}

void paintReeds(QPainter& p, Rng& rng) {
    p.setPen(Qt::NoPen);
    // Height of the reed bed along the bottom edge: tall at both sides.
    auto bedHeight = [](double x) {
        // Two bell curves, peaking at x = 30 and x = 370, with a floor of 22. At x = 200 both have
        // fallen below 1, so the floor applies and the middle of the view stays open.
        const double left = 92.0 * std::exp(-((x - 30.0) / 70.0) * ((x - 30.0) / 70.0));
        const double right = 80.0 * std::exp(-((x - 370.0) / 60.0) * ((x - 370.0) / 60.0));
        return std::max({left, right, 22.0});
    };
    // Back layer: darker, in the shade of the front one.
    for (double x = -8; x < W + 8; x += rng.range(1.5, 4.5)) {
        const double h = bedHeight(x) * rng.range(0.45, 1.0);
        // Thins out the low reeds by half, mostly those in the middle, while the tall side clumps
        // keep their density.
        if (h < 30 && rng.chance(0.5)) continue;
        paintReed(p, rng, x, h, mix(QColor(70, 82, 40), QColor(40, 56, 32), rng.unit()), rng.range(1.4, 2.2));
    }
    // Front layer: sunlit, yellowish stalks.
    for (double x = -8; x < W + 8; x += rng.range(3, 8)) {
        const double h = bedHeight(x) * rng.range(0.35, 0.95);
        if (h < 28 && rng.chance(0.6)) continue;
        const QColor c = mix(QColor(150, 146, 80), QColor(104, 122, 56), rng.unit());
        paintReed(p, rng, x, h, c, rng.range(1.8, 2.8));
    }
    // Short grass blades right at the edge.
    for (double x = -4; x < W + 4; x += rng.range(1.0, 3.0)) {
        const double h = rng.range(6, 20);
        const double side = rng.range(-1, 1) * h * 0.6;
        const auto blade =
            quadCurve(QPointF(x, H + 1), QPointF(x + side * 0.2, H - h * 0.6), QPointF(x + side, H - h), 8);
        const QColor c = mix(QColor(54, 80, 36), QColor(118, 130, 62), rng.unit());
        p.fillPath(taperedStroke(blade, rng.range(1.2, 2.0), 0.2, false), c);
    }
}

// The outer stop lies beyond the picture. The farthest corner, at the bottom left, is about 264 px
// from the centre against a radius of 295.5, so the darkening there reaches an alpha of roughly
// 35, not 55.
void paintFinish(QPainter& p) {
    // A soft vignette holds the eye on the cliffs.
    QRadialGradient v(QPointF(W * 0.55, H * 0.42), W * 0.75);
    v.setColorAt(0.0, QColor(0, 0, 0, 0));
    v.setColorAt(0.7, QColor(0, 0, 0, 0));
    v.setColorAt(1.0, QColor(0, 0, 0, 55));
    p.fillRect(QRectF(0, 0, W, H), v);
}

// Paints from back to front, mirrors the result into the water, then adds the reeds, which
// therefore have no reflection. One generator passes through all the steps, so reordering them or
// adding a draw alters everything painted later. RGB32 is the pixel layout paintWater relies on.
QImage paintRiverPicture() {
    QImage img(W, H, QImage::Format_RGB32);
    img.fill(Qt::white);
    // 96 dpi, stated so the file does not depend on any screen.
    img.setDotsPerMeterX(3780);
    // 96 dots per inch divided by 0.0254 m per inch is 3779.5, rounded up.
    img.setDotsPerMeterY(3780);
    Rng rng(0x7A2E1F05C3B1D9ull);  // fixed: every build paints the same picture
    const Scene scene = makeScene(rng);
    {
        // This block ends the painter before paintWater touches the scan lines and opens its own;
        // an image can have only one active painter at a time.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        paintSky(p);
        paintClouds(p, rng);
        paintDistantHills(p, rng, scene);
        paintCliffs(p, rng, scene);
        paintForest(p, rng, scene);
    }
    paintWater(img, rng);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        paintReeds(p, rng);
        paintFinish(p);
    }
    return img;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Painting on a QImage needs no platform plugin or display, so a core
    // application suffices; it also makes the JPEG plugin loadable.
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);

    const QStringList args = QCoreApplication::arguments();
    // The first argument is the program itself, so 2 means exactly one output path.
    if (args.size() != 2) {
        err << u"Использование: river-picture ВЫХОД.jpg"_s << Qt::endl;
        return 1;
    }
    const QString output = args.at(1);
    // Naming the format fixes it to JPEG, whatever extension the path has.
    QImageWriter writer(output, QByteArrayLiteral("jpeg"));
    writer.setQuality(90);
    // The picture is painted inside this call. A missing JPEG plugin or an unwritable path shows
    // up here as false, and the exit code of 1 lets a calling build step stop.
    if (!writer.write(paintRiverPicture())) {
        // The two-argument form of arg() fills both places in one pass, so a path that happens to
        // contain %2 is not expanded again.
        err << u"river-picture: не удалось записать %1: %2"_s.arg(output, writer.errorString()) << Qt::endl;
        return 1;
    }
    return 0;
}
