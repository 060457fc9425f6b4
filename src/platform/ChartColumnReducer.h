#pragma once

#include <QPointF>
#include <cmath>
#include <vector>

// A linear mapping from data values to device pixels along one axis.
struct PixelMap {
    double Scale = 1;
    double Offset = 0;
    double operator()(double value) const { return value * Scale + Offset; }
};

// Reduces a line through many points to at most four vertices per pixel column: the first, lowest,
// highest and last point that falls into the column, in their original order. Joined in order they
// cover the same pixels as the full line, since within a column the full line never leaves the
// span from lowest to highest and the segments between columns are the same. Points must come in
// ascending X.
class ChartColumnReducer {
public:
    ChartColumnReducer(PixelMap horizontal, PixelMap vertical, std::vector<QPointF>& vertices)
        : horizontal_(horizontal), vertical_(vertical), vertices_(vertices) {}

    void Add(double x, double y) {
        const double column = horizontal_(x);
        if (count_ > 0 && column >= columnStart_ && column < columnStart_ + 1) {
            const Vertex here{x, y, count_++};
            if (y < low_.Y)
                low_ = here;
            if (y > high_.Y)
                high_ = here;
            last_ = here;
            return;
        }
        Finish();
        columnStart_ = std::floor(column);
        first_ = low_ = high_ = last_ = Vertex{x, y, 0};
        count_ = 1;
    }

    // Emits the vertices of the column in progress.
    void Finish();

private:
    struct Vertex {
        double X, Y;
        int Order;  // position of the point within its column
    };

    void Emit(const Vertex& vertex) { vertices_.emplace_back(horizontal_(vertex.X), vertical_(vertex.Y)); }

    PixelMap horizontal_, vertical_;
    std::vector<QPointF>& vertices_;
    double columnStart_ = 0;
    int count_ = 0;
    Vertex first_{}, low_{}, high_{}, last_{};
};
