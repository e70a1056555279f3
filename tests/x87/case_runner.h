// One case of the x87 comparison: a line of text in, a line of results out.
//
// The same code runs in the native test and in the 32-bit witness, so any
// difference between their output lines is a difference in what the two
// builds of the program computed. Every value travels as the hexadecimal
// bits of its object (most significant first), never as a number, so that
// the code here does no floating-point arithmetic of its own.
//
//   P s0 s1 s2 c0 c1 c2 x y z distance maxX maxY tx ty tz
//       sines and cosines (doubles), the work point (floats), viewDistance
//       (16 bits), the viewport maxima and the translation (floats):
//       projectPoint, then mapToViewport.
//       Out: workPoint, tempP, tempQ, tempR, screenPoint after projectPoint,
//       screenPoint after mapToViewport, scaleX, scaleY.
//   M x y maxX maxY
//       screenPoint as projectPoint leaves it (16 bits) and the viewport
//       maxima (floats): mapToViewport alone.
//       Out: screenPoint, scaleX, scaleY.
//   Z step zoom a0 a2 distance vref href frames (v h right left)...
//       rotationStep and zoomStep (floats), angles[0] and angles[2]
//       (doubles), viewDistance and the two references (16 bits), then the
//       mouse state of each frame: turnAndZoom once per frame.
//       Out, per frame: angles[0], angles[2], viewDistance, the references.
//   A text   (the argument's bytes in hexadecimal; "-" for no argument)
//       Out: decimalToDouble and argumentToStep as they return their values
//       (80-bit), whether the program refuses the step, rotationStep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "driver/driver.h"
#include "render/render.h"

namespace x87 {

// Supplied by the program that includes this header. The two conversions
// return the routine's result widened to long double where the call left
// it, so that a result that was never rounded to its type shows as such.
// startProgram runs the program's start with text as its argument (nullptr:
// none) up to where it accepts or refuses the step; true when it refuses.
long double decimalAsReturned(const char* text);
long double stepAsReturned(const char* text);
bool startProgram(const char* text);

// Reads the hexadecimal words of a case line, one after another.
class Reader {
public:
    explicit Reader(const std::string& line) : line_(line) {}

    char kind() {
        skipSpace();
        return position_ < line_.size() ? line_[position_++] : '\0';
    }

    std::string word() {
        skipSpace();
        const std::size_t start = position_;
        while (position_ < line_.size() && line_[position_] != ' ') {
            ++position_;
        }
        return line_.substr(start, position_ - start);
    }

    uint64_t number() {
        uint64_t value = 0;
        for (const char c : word()) {
            value = value << 4 | digitValue(c);
        }
        return value;
    }

    // Reads the bits of one object of type T into it.
    template <typename T>
    void into(T& object) {
        const uint64_t bits = number();
        unsigned char bytes[sizeof(T)];
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
        }
        std::memcpy(&object, bytes, sizeof(T));
    }

    // Bytes written as hexadecimal pairs.
    std::string text() {
        const std::string hex = word();
        std::string bytes;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
            bytes += static_cast<char>(digitValue(hex[i]) << 4 | digitValue(hex[i + 1]));
        }
        return bytes;
    }

private:
    static unsigned digitValue(char c) {
        return c <= '9' ? static_cast<unsigned>(c - '0') : static_cast<unsigned>(c - 'a' + 10);
    }
    void skipSpace() {
        while (position_ < line_.size() && line_[position_] == ' ') {
            ++position_;
        }
    }

    const std::string& line_;
    std::size_t position_ = 0;
};

// Appends the bits of objects to a result line.
class Writer {
public:
    template <typename T>
    Writer& operator<<(const T& object) {
        return bytes(&object, sizeof(T));
    }

    // The 80 bits of an extended value (the rest of its object is padding).
    Writer& extended(const long double& value) { return bytes(&value, 10); }

    Writer& bytes(const void* object, std::size_t size) {
        static const char digits[] = "0123456789abcdef";
        unsigned char raw[16];
        std::memcpy(raw, object, size);
        line_ += ' ';
        for (std::size_t i = size; i-- > 0;) {
            line_ += digits[raw[i] >> 4];
            line_ += digits[raw[i] & 15];
        }
        return *this;
    }

    Writer& mark(const char* text) {
        line_ += ' ';
        line_ += text;
        return *this;
    }

    const std::string& line() const { return line_; }

private:
    std::string line_;
};

inline std::string runProjection(Reader& in) {
    for (double& s : sines) {
        in.into(s);
    }
    for (double& c : cosines) {
        in.into(c);
    }
    in.into(workPoint.x);
    in.into(workPoint.y);
    in.into(workPoint.z);
    in.into(viewDistance);
    in.into(viewportMaxX);
    in.into(viewportMaxY);
    in.into(translationX);
    in.into(translationY);
    in.into(translationZ);

    Writer out;
    out.mark("P");
    projectPoint();
    out << workPoint.x << workPoint.y << workPoint.z << tempP << tempQ << tempR;
    out << screenPoint.x << screenPoint.y;
    mapToViewport();
    out << screenPoint.x << screenPoint.y << scaleX << scaleY;
    return out.line();
}

inline std::string runMapping(Reader& in) {
    in.into(screenPoint.x);
    in.into(screenPoint.y);
    in.into(viewportMaxX);
    in.into(viewportMaxY);

    Writer out;
    out.mark("M");
    mapToViewport();
    out << screenPoint.x << screenPoint.y << scaleX << scaleY;
    return out.line();
}

inline std::string runTurns(Reader& in) {
    in.into(rotationStep);
    in.into(zoomStep);
    in.into(angles[0]);
    in.into(angles[2]);
    in.into(viewDistance);
    in.into(verticalReference);
    in.into(horizontalReference);
    const uint64_t frames = in.number();

    Writer out;
    out.mark("Z");
    for (uint64_t i = 0; i < frames; ++i) {
        in.into(mouseState.vertical);
        in.into(mouseState.horizontal);
        in.into(mouseState.rightButton);
        in.into(mouseState.leftButton);
        turnAndZoom();
        out << angles[0] << angles[2] << viewDistance << verticalReference << horizontalReference;
    }
    return out.line();
}

inline std::string runArgument(Reader& in) {
    const std::string word = in.word();
    std::string text;
    const char* argument = nullptr;
    if (word != "-") {
        Reader bytes(word);
        text = bytes.text();
        argument = text.c_str();
    }
    Writer out;
    out.mark("A");
    out.extended(decimalAsReturned(argument));
    out.extended(stepAsReturned(argument));
    out.mark(startProgram(argument) ? "refused" : "accepted");
    out << rotationStep;
    return out.line();
}

inline std::string runCase(const std::string& line) {
    Reader in(line);
    switch (in.kind()) {
        case 'P':
            return runProjection(in);
        case 'M':
            return runMapping(in);
        case 'Z':
            return runTurns(in);
        case 'A':
            return runArgument(in);
        default:
            return "unknown case";
    }
}

}  // namespace x87
