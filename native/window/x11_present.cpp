#include "native/window/x11_present.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <array>
#include <bit>
#include <unordered_map>
#include <vector>

// After the others: Xlib's macros (None, Bool, Status) would clash with them.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

namespace native {

namespace {

// Drawing requests place pixels in a window at 16-bit signed coordinates.
constexpr int maximumPlace = 32767;

// The X window and connection behind an SDL window, if it is one.
bool x11WindowOf(SDL_Window* window, Display*& display, Window& xWindow) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    display = info.info.x11.display;
    xWindow = info.info.x11.window;
    return true;
}

// X errors. Xlib reports them to one handler per process; SDL's ends the
// process through Xlib's default one. Ours takes those about the watched
// window's being gone and passes on the rest.
Window watchedWindow = 0;
bool watchedGone = false;
XErrorHandler handlerBefore = nullptr;

int onXError(Display* display, XErrorEvent* e) {
    if (watchedWindow != 0 && e->resourceid == watchedWindow &&
        (e->error_code == BadWindow || e->error_code == BadDrawable)) {
        watchedGone = true;
        return 0;
    }
    return handlerBefore ? handlerBefore(display, e) : 0;
}

// The errors of an attach (a server that cannot reach our memory) make it
// fail, not the process.
bool attachFailed = false;
int onAttachError(Display*, XErrorEvent*) {
    attachFailed = true;
    return 0;
}

// One 8-bit colour component as a field of `mask` in a pixel, rounded to
// the field's width.
uint32_t component(uint8_t value, unsigned long mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const unsigned long max = mask >> shift;
    return static_cast<uint32_t>(((value * max + 127) / 255) << shift);
}

// The pixel values of the 256 palette colours on the window's visual:
// worked out from the masks of true and direct colour (SDL gives a direct
// colour window a linear colour map), allocated in the colour map of a
// colour-mapped visual (read-only cells, shared with other clients; where
// the map is full, the nearest colour it holds).
class Colours {
public:
    ~Colours() { releaseAll(); }

    bool setUp(Display* display, Window xWindow, const XWindowAttributes& attributes, std::string& why) {
        display_ = display;
        const Visual* visual = attributes.visual;
        switch (visual->c_class) {
        case TrueColor:
        case DirectColor:
            masks_ = {visual->red_mask, visual->green_mask, visual->blue_mask};
            for (int c = 0; c < 3; ++c)
                for (int v = 0; v < 256; ++v) channels_[c][v] = component(static_cast<uint8_t>(v), masks_[c]);
            black_ = 0;
            return true;
        case PseudoColor:
        case StaticColor:
        case GrayScale:
        case StaticGray:
            break;
        default:
            why = "a visual of an unknown class";
            return false;
        }
        colourMapped_ = true;
        cells_ = visual->map_entries;
        // The default colour map is the one installed also where no window
        // manager installs the window's own: the window takes it when its
        // visual allows.
        Screen* screen = attributes.screen;
        if (attributes.visual == DefaultVisualOfScreen(screen)) {
            map_ = DefaultColormapOfScreen(screen);
            XSetWindowColormap(display, xWindow, map_);
        } else {
            map_ = attributes.colormap;
        }
        black_ = allocate({0, 0, 0}, blackOwned_);
        return true;
    }

    // The pixels of `palette`, mapped again where it changed.
    void map(const std::array<emu::Rgb, 256>& palette) {
        for (int i = 0; i < 256; ++i) {
            if (mapped_ && palette[i] == rgb_[i]) continue;
            if (!colourMapped_) {
                pixels_[i] = component(palette[i].r, masks_[0]) | component(palette[i].g, masks_[1]) |
                             component(palette[i].b, masks_[2]);
            } else {
                release(i);
                pixels_[i] = allocate(palette[i], owned_[i]);
            }
            rgb_[i] = palette[i];
        }
        mapped_ = true;
    }

    const uint32_t* pixels() const { return pixels_.data(); }
    uint32_t black() const { return black_; }

    // The pixel of any colour (the inside view's): from the masks, or a cell
    // of the colour map allocated the first time the colour is asked for.
    uint32_t pixelOf(const emu::Rgb& c) {
        if (!colourMapped_) return channels_[0][c.r] | channels_[1][c.g] | channels_[2][c.b];
        const uint32_t key = uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
        if (const auto found = insideCells_.find(key); found != insideCells_.end()) return found->second.pixel;
        Cell cell;
        cell.pixel = allocate(c, cell.owned);
        insideCells_.emplace(key, cell);
        return cell.pixel;
    }

private:
    struct Cell {
        uint32_t pixel = 0;
        bool owned = false;
    };

    uint32_t allocate(const emu::Rgb& c, bool& owned) {
        XColor colour{};
        colour.red = static_cast<unsigned short>(c.r * 257);
        colour.green = static_cast<unsigned short>(c.g * 257);
        colour.blue = static_cast<unsigned short>(c.b * 257);
        colour.flags = DoRed | DoGreen | DoBlue;
        owned = XAllocColor(display_, map_, &colour) != 0;
        if (owned) return static_cast<uint32_t>(colour.pixel);
        // A full map: the nearest of the colours it holds.
        std::vector<XColor> cells(static_cast<size_t>(cells_));
        for (int i = 0; i < cells_; ++i) cells[i].pixel = static_cast<unsigned long>(i);
        XQueryColors(display_, map_, cells.data(), cells_);
        long best = -1;
        uint32_t nearest = 0;
        for (const XColor& cell : cells) {
            const long dr = (cell.red >> 8) - c.r, dg = (cell.green >> 8) - c.g, db = (cell.blue >> 8) - c.b;
            const long d = dr * dr + dg * dg + db * db;
            if (best < 0 || d < best) {
                best = d;
                nearest = static_cast<uint32_t>(cell.pixel);
            }
        }
        return nearest;
    }

    void release(int i) {
        if (!owned_[i]) return;
        unsigned long pixel = pixels_[i];
        XFreeColors(display_, map_, &pixel, 1, 0);
        owned_[i] = false;
    }

    void releaseAll() {
        if (!colourMapped_) return;
        for (int i = 0; i < 256; ++i) release(i);
        if (blackOwned_) {
            unsigned long pixel = black_;
            XFreeColors(display_, map_, &pixel, 1, 0);
        }
        for (const auto& [key, cell] : insideCells_) {
            if (!cell.owned) continue;
            unsigned long pixel = cell.pixel;
            XFreeColors(display_, map_, &pixel, 1, 0);
        }
    }

    Display* display_ = nullptr;
    bool colourMapped_ = false;
    std::array<unsigned long, 3> masks_{};
    Colormap map_ = 0;
    int cells_ = 0;
    bool mapped_ = false;
    std::array<emu::Rgb, 256> rgb_{};
    std::array<uint32_t, 256> pixels_{};
    std::array<bool, 256> owned_{};
    uint32_t black_ = 0;
    bool blackOwned_ = false;
    std::array<std::array<uint32_t, 256>, 3> channels_{};  // true colour: each component's field
    std::unordered_map<uint32_t, Cell> insideCells_;           // colour-mapped: the inside view's colours
};

// The window's picture in a shared-memory image of our own, handed to the
// X server without the round trip with which SDL ends a present of its
// window surface. The server sends a completion event for each put; the
// image is drawn into again only once the server has got that far in our
// requests (Xlib notes the sequence number of every event it reads, and
// SDL's event pump reads them), and otherwise after waiting for the server.
class SharedImage {
public:
    ~SharedImage() { release(); }

    void connect(Display* display, Window xWindow, Visual* visual, unsigned depth, GC gc) {
        display_ = display;
        xWindow_ = xWindow;
        visual_ = visual;
        depth_ = depth;
        gc_ = gc;
    }

    // Ready for width x height pixels; `fresh` when the image was made anew
    // and holds nothing yet. False, with the reason in `why`, when it cannot
    // be made.
    bool prepare(int width, int height, bool& fresh, std::string& why) {
        fresh = false;
        if (!image_ || image_->width != width || image_->height != height) {
            release();
            if (!create(width, height, why)) return false;
            fresh = true;
        }
        waitUntilTaken();
        return true;
    }

    uint8_t* pixels() const { return reinterpret_cast<uint8_t*>(image_->data); }
    int pitch() const { return image_->bytes_per_line; }
    int bitsPerPixel() const { return image_->bits_per_pixel; }

    // Hands the image's pixels of `area` to the server, to the window at
    // (x, y); the last of a present's puts asks for the completion event
    // (the server takes them in order) and sends them.
    void put(const Rect& area, int x, int y, bool last) {
        putSerial_ = NextRequest(display_);
        XShmPutImage(display_, xWindow_, gc_, image_, area.x, area.y, x, y, static_cast<unsigned>(area.w),
                     static_cast<unsigned>(area.h), last ? True : False);
        if (!last) return;
        XFlush(display_);
        putPending_ = true;
    }

private:
    bool create(int width, int height, std::string& why) {
        image_ = XShmCreateImage(display_, visual_, depth_, ZPixmap, nullptr, &segment_, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height));
        if (!image_) {
            why = "Xlib made no shared image";
            return false;
        }
        // Pixels of 8, 16 or 32 bits in the byte order of this machine, as
        // the drawing writes them.
        const int hostOrder = SDL_BYTEORDER == SDL_LIL_ENDIAN ? LSBFirst : MSBFirst;
        const int bits = image_->bits_per_pixel;
        if ((bits != 8 && bits != 16 && bits != 32) || (bits > 8 && image_->byte_order != hostOrder)) {
            why = "pixels of " + std::to_string(bits) + " bits";
            release();
            return false;
        }
        segment_.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image_->bytes_per_line) * height, IPC_CREAT | 0600);
        if (segment_.shmid < 0) {
            why = "no shared memory segment";
            release();
            return false;
        }
        void* memory = shmat(segment_.shmid, nullptr, 0);
        if (memory == reinterpret_cast<void*>(-1)) {
            shmctl(segment_.shmid, IPC_RMID, nullptr);
            segment_.shmid = -1;
            why = "the shared memory segment cannot be attached";
            release();
            return false;
        }
        segment_.shmaddr = image_->data = static_cast<char*>(memory);
        segment_.readOnly = False;
        XSync(display_, False);
        attachFailed = false;
        auto* previous = XSetErrorHandler(onAttachError);
        const bool sent = XShmAttach(display_, &segment_);
        XSync(display_, False);
        XSetErrorHandler(previous);
        attached_ = sent && !attachFailed;
        // Gone once both sides have let go of it.
        shmctl(segment_.shmid, IPC_RMID, nullptr);
        if (!attached_) {
            why = "the X server cannot attach our shared memory";
            release();
            return false;
        }
        return true;
    }

    // Waits until the server has taken the last picture put, if it may not
    // have yet.
    void waitUntilTaken() {
        if (!putPending_) return;
        if (static_cast<long>(XLastKnownRequestProcessed(display_) - putSerial_) < 0) XSync(display_, False);
        putPending_ = false;
    }

    void release() {
        if (!image_) return;
        if (attached_) {
            XShmDetach(display_, &segment_);
            XSync(display_, False);  // the server lets go before we do
        }
        if (segment_.shmaddr) shmdt(segment_.shmaddr);
        image_->data = nullptr;
        XDestroyImage(image_);
        image_ = nullptr;
        segment_ = {};
        segment_.shmid = -1;
        attached_ = false;
        putPending_ = false;
    }

    Display* display_ = nullptr;
    Window xWindow_ = 0;
    Visual* visual_ = nullptr;
    unsigned depth_ = 0;
    GC gc_ = nullptr;
    XImage* image_ = nullptr;
    XShmSegmentInfo segment_{};
    bool attached_ = false;
    bool putPending_ = false;
    unsigned long putSerial_ = 0;
};

}  // namespace

struct X11Present::State {
    SDL_Window* window = nullptr;
    Display* display = nullptr;
    Window xWindow = 0;
    GC gc = nullptr;
    Colours colours;
    SharedImage image;
    ScaleTables tables;        // of the window's present size and view
    ScaleTables insideTables;  // the inside view's, likewise

    // The window's size and place as SDL last reported them, and the part
    // of it drawn: the whole window, or of a window larger than the screen
    // a screen's size of it from its first column and row on the screen.
    int knownWidth = -1, knownHeight = -1, knownX = 0, knownY = 0;
    Rect view;

    ~State() {
        if (gc) XFreeGC(display, gc);
    }

    // The view for a window of w x h: worked out again, with the window's
    // place on the screen and the screen's size from the server, when SDL
    // has seen the window change.
    Rect viewOf(int w, int h) {
        int x = 0, y = 0;
        SDL_GetWindowPosition(window, &x, &y);
        if (w == knownWidth && h == knownHeight && x == knownX && y == knownY) return view;
        knownWidth = w;
        knownHeight = h;
        knownX = x;
        knownY = y;
        Window root = 0, child = 0;
        int rootX = 0, rootY = 0;
        unsigned screenWidth = 0, screenHeight = 0, border = 0, depth = 0;
        int ignored = 0;
        root = DefaultRootWindow(display);
        if (!XGetGeometry(display, root, &root, &ignored, &ignored, &screenWidth, &screenHeight, &border, &depth) ||
            !XTranslateCoordinates(display, xWindow, root, 0, 0, &rootX, &rootY, &child)) {
            screenWidth = static_cast<unsigned>(w);
            screenHeight = static_cast<unsigned>(h);
        }
        view.w = std::min(w, static_cast<int>(screenWidth));
        view.h = std::min(h, static_cast<int>(screenHeight));
        // No further in than 32767, the furthest place a request can put
        // pixels at (a window lies at most 32768 pixels left of the screen,
        // and then its column on the screen's last one goes undrawn).
        view.x = std::clamp(-rootX, 0, std::min(w - view.w, maximumPlace));
        view.y = std::clamp(-rootY, 0, std::min(h - view.h, maximumPlace));
        return view;
    }
};

X11Present::X11Present(std::unique_ptr<State> state) : state_(std::move(state)) {}
X11Present::~X11Present() = default;

std::unique_ptr<X11Present> X11Present::open(SDL_Window* window, std::string& why) {
    auto s = std::make_unique<State>();
    s->window = window;
    if (!x11WindowOf(window, s->display, s->xWindow)) {
        why = "the window is no X window";
        return nullptr;
    }
    if (!XShmQueryExtension(s->display)) {
        why = "the display has no MIT-SHM";
        return nullptr;
    }
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(s->display, s->xWindow, &attributes)) {
        why = "the window has no attributes";
        return nullptr;
    }
    if (!s->colours.setUp(s->display, s->xWindow, attributes, why)) return nullptr;
    s->gc = XCreateGC(s->display, s->xWindow, 0, nullptr);
    if (!s->gc) {
        why = "no graphics context";
        return nullptr;
    }
    s->image.connect(s->display, s->xWindow, attributes.visual, static_cast<unsigned>(attributes.depth), s->gc);
    // The server must reach our memory, and the pixels be of a size we
    // draw: tried with an image for the window.
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    const Rect view = s->viewOf(std::max(w, 1), std::max(h, 1));
    bool fresh = false;
    if (!s->image.prepare(view.w, view.h, fresh, why)) return nullptr;
    return std::unique_ptr<X11Present>(new X11Present(std::move(s)));
}

namespace {

// The picture's pixels that changed, or all of it, into the image.
template <typename Pixel>
void drawPicture(const emu::Picture& picture, const emu::Picture& before, bool whole, const Rect& changed,
                 const uint32_t* colours, uint32_t black, const ScaleTables& t, uint8_t* pixels, int pitch) {
    if (whole) drawScaled<Pixel>(picture.index.data(), colours, black, t, pixels, pitch);
    else if (changed.w > 0) drawChanged<Pixel>(picture.index.data(), before.index.data(), colours, t, pixels, pitch, changed);
}

}  // namespace

// The inside view's pixels of `area` (source pixels) into the image: the
// window area they take.
Rect X11Present::drawInside(const emu::RgbImage& inside, const Rect& area) {
    State& s = *state_;
    const ScaleTables& t = s.insideTables;
    uint8_t* pixels = s.image.pixels();
    const int pitch = s.image.pitch();
    auto pixelOf = [&s](const emu::Rgb& c) { return s.colours.pixelOf(c); };
    switch (s.image.bitsPerPixel()) {
    case 8: drawArea<uint8_t>(inside.pixels.data(), t, pixels, pitch, area, pixelOf); break;
    case 16: drawArea<uint16_t>(inside.pixels.data(), t, pixels, pitch, area, pixelOf); break;
    default: drawArea<uint32_t>(inside.pixels.data(), t, pixels, pitch, area, pixelOf); break;
    }
    return windowArea(t, area);
}

// A part of the view handed to the server, the last of a present's asking
// for the completion event. A part further in than a request can place it
// is put from further out, with the image's pixels between.
void X11Present::put(const Rect& area, bool last) {
    State& s = *state_;
    Rect put = area;
    if (put.x > maximumPlace) {
        put.w += put.x - maximumPlace;
        put.x = maximumPlace;
    }
    if (put.y > maximumPlace) {
        put.h += put.y - maximumPlace;
        put.y = maximumPlace;
    }
    s.image.put(Rect{put.x - s.view.x, put.y - s.view.y, put.w, put.h}, put.x, put.y, last);
}

bool X11Present::show(const emu::Picture& picture, const emu::Picture& before, bool whole, const Rect& changed,
                      const Rect& part, const InsideOnScreen& inside) {
    State& s = *state_;
    int w = 0, h = 0;
    SDL_GetWindowSize(s.window, &w, &h);
    if (w <= 0 || h <= 0) return false;
    const Rect view = s.viewOf(w, h);
    bool fresh = false;
    std::string why;
    if (!s.image.prepare(view.w, view.h, fresh, why)) return false;
    if (!s.tables.fits(w, h, view, picture.width, picture.height, part)) {
        s.tables = scaleTables(w, h, picture.width, picture.height, view, part);
        whole = true;
    }
    if (fresh) whole = true;
    s.colours.map(picture.palette);
    uint8_t* pixels = s.image.pixels();
    const int pitch = s.image.pitch();
    switch (s.image.bitsPerPixel()) {
    case 8: drawPicture<uint8_t>(picture, before, whole, changed, s.colours.pixels(), s.colours.black(), s.tables, pixels, pitch); break;
    case 16: drawPicture<uint16_t>(picture, before, whole, changed, s.colours.pixels(), s.colours.black(), s.tables, pixels, pitch); break;
    default: drawPicture<uint32_t>(picture, before, whole, changed, s.colours.pixels(), s.colours.black(), s.tables, pixels, pitch); break;
    }
    std::vector<Rect> puts;
    if (whole) puts.push_back(view);
    else if (const Rect area = windowArea(s.tables, changed); area.w > 0 && area.h > 0) puts.push_back(area);
    if (inside.picture) {
        const emu::RgbImage& in = *inside.picture;
        if (!s.insideTables.fits(w, h, view, in.width, in.height, inside.place))
            s.insideTables = scaleTablesFor(w, h, in.width, in.height, view, inside.place, inside.place);
        // Only the pixels that changed are drawn; they are put in a few
        // boxes around them.
        const bool all = whole || inside.whole;
        const std::vector<Rect> areas = all ? std::vector<Rect>{Rect{0, 0, in.width, in.height}} : inside.changed;
        std::vector<Rect> drawn;
        for (const Rect& area : areas)
            if (const Rect d = drawInside(in, area); d.w > 0 && d.h > 0) drawn.push_back(d);
        if (!whole)
            for (const Rect& box : boxesAround(drawn)) puts.push_back(box);
    }
    for (size_t i = 0; i < puts.size(); ++i) put(puts[i], i + 1 == puts.size());
    return true;
}

void X11WindowWatch::watch(SDL_Window* window) {
    Display* display = nullptr;
    Window xWindow = 0;
    if (!x11WindowOf(window, display, xWindow)) return;
    static bool installed = false;
    if (!installed) {
        handlerBefore = XSetErrorHandler(onXError);
        installed = true;
    }
    display_ = display;
    watchedWindow = xWindow;
    watchedGone = false;
    // The window's DestroyNotify (SDL selects the structure events of its
    // windows but does nothing with this one) comes as a window manager
    // event.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool X11WindowWatch::destroyedBy(const SDL_Event& e) const {
    if (e.type != SDL_SYSWMEVENT || !e.syswm.msg || e.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
    const XEvent& x = e.syswm.msg->msg.x11.event;
    return x.type == DestroyNotify && watchedWindow != 0 && x.xdestroywindow.window == watchedWindow;
}

bool X11WindowWatch::destroyed() const { return watchedGone; }

void X11WindowWatch::settle() const {
    if (display_) XSync(display_, False);
}

}  // namespace native
