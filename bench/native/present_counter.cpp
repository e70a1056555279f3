// zol-present-counter PID SECONDS: counts, from inside the X server, the
// pictures that the X client of process PID presents in SECONDS seconds.
//
// It asks the server's RECORD extension for a copy of every client's image
// requests (core PutImage and MIT-SHM's ShmPutImage) and of the round trip
// that follows a present (XSync sends GetInputFocus), so the measured
// program is neither traced nor slowed down, and nothing sits between it and
// the server. A present is a run of image requests of one client: a program
// that updates a picture as several rectangles sends one request for each
// and then waits for the server once, or asks for a completion event with
// the last of them (MIT-SHM's send_event) and goes on without waiting. The X-Resource extension says which
// process each client is.
//
// Prints one line: "presents N images M seconds S" (images: the image
// requests, at least one a present).
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/shmproto.h>
#include <X11/extensions/record.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

constexpr int shmPutImageMinor = 3;  // X_ShmPutImage

struct ClientCount {
    bool known = false;
    long pid = -1;
    bool inPresent = false;
    long presents = 0;
    long images = 0;
};

struct Counter {
    Display* control = nullptr;
    int shmMajor = -1;
    long pid = 0;
    std::map<XID, ClientCount> clients;

    // The process of the client whose resources start at idBase.
    long pidOf(XID idBase) {
        XResClientIdSpec wanted{idBase, XRES_CLIENT_ID_PID_MASK};
        long count = 0;
        XResClientIdValue* values = nullptr;
        long found = -1;
        if (XResQueryClientIds(control, 1, &wanted, &count, &values) == Success) {
            for (long i = 0; i < count; ++i) {
                const pid_t p = XResGetClientPid(&values[i]);
                if (p > 0) found = p;
            }
            XResClientIdsDestroy(count, values);
        }
        return found;
    }

    void take(XRecordInterceptData* d) {
        if (d->category == XRecordFromClient && d->data_len > 0) {
            ClientCount& c = clients[d->id_base];
            if (!c.known) {
                c.pid = pidOf(d->id_base);
                c.known = true;
            }
            const unsigned major = d->data[0];
            const unsigned minor = d->data[1];
            const bool shmImage = int(major) == shmMajor && minor == shmPutImageMinor;
            const bool image = major == X_PutImage || shmImage;
            if (image) {
                ++c.images;
                if (!c.inPresent) ++c.presents;
                c.inPresent = true;
                // An image that asks for a completion event ends its
                // present: the client waits for that event, not a round trip.
                if (shmImage && d->data_len * 4 >= sizeof(xShmPutImageReq) &&
                    reinterpret_cast<const xShmPutImageReq*>(d->data)->sendEvent)
                    c.inPresent = false;
            } else {
                c.inPresent = false;  // the round trip that ends the present
            }
        }
        XRecordFreeData(d);
    }
};

void intercept(XPointer closure, XRecordInterceptData* d) { reinterpret_cast<Counter*>(closure)->take(d); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PID SECONDS\n", argv[0]);
        return 2;
    }
    Counter counter;
    counter.pid = std::strtol(argv[1], nullptr, 10);
    const double seconds = std::strtod(argv[2], nullptr);
    counter.control = XOpenDisplay(nullptr);
    Display* data = XOpenDisplay(nullptr);
    if (!counter.control || !data) {
        std::fprintf(stderr, "zol-present-counter: cannot open the display\n");
        return 1;
    }
    int major = 0, minor = 0;
    if (!XRecordQueryVersion(counter.control, &major, &minor)) {
        std::fprintf(stderr, "zol-present-counter: the X server has no RECORD extension\n");
        return 1;
    }
    int event = 0, error = 0;
    if (!XResQueryExtension(counter.control, &event, &error)) {
        std::fprintf(stderr, "zol-present-counter: the X server has no X-Resource extension\n");
        return 1;
    }
    int firstEvent = 0, firstError = 0;
    XQueryExtension(counter.control, "MIT-SHM", &counter.shmMajor, &firstEvent, &firstError);

    XRecordRange* ranges[3] = {XRecordAllocRange(), XRecordAllocRange(), XRecordAllocRange()};
    ranges[0]->core_requests = {X_PutImage, X_PutImage};
    ranges[1]->core_requests = {X_GetInputFocus, X_GetInputFocus};
    int used = 2;
    if (counter.shmMajor > 0) {
        ranges[2]->ext_requests.ext_major = {static_cast<unsigned char>(counter.shmMajor),
                                             static_cast<unsigned char>(counter.shmMajor)};
        ranges[2]->ext_requests.ext_minor = {shmPutImageMinor, shmPutImageMinor};
        used = 3;
    }
    XRecordClientSpec all = XRecordAllClients;
    XRecordContext context = XRecordCreateContext(counter.control, 0, &all, 1, ranges, used);
    for (XRecordRange* r : ranges) XFree(r);
    if (!context) {
        std::fprintf(stderr, "zol-present-counter: cannot create a RECORD context\n");
        return 1;
    }
    XSync(counter.control, False);
    if (!XRecordEnableContextAsync(data, context, intercept, reinterpret_cast<XPointer>(&counter))) {
        std::fprintf(stderr, "zol-present-counter: cannot enable the RECORD context\n");
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) break;
        pollfd p{ConnectionNumber(data), POLLIN, 0};
        const int wait = static_cast<int>(std::chrono::duration<double, std::milli>(end - now).count()) + 1;
        poll(&p, 1, wait);
        XRecordProcessReplies(data);
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    XRecordDisableContext(counter.control, context);
    XSync(counter.control, False);
    XRecordProcessReplies(data);
    XRecordFreeContext(counter.control, context);

    long presents = 0, images = 0;
    for (const auto& [id, c] : counter.clients) {
        if (c.pid != counter.pid) continue;
        presents += c.presents;
        images += c.images;
    }
    std::printf("presents %ld images %ld seconds %.3f\n", presents, images, elapsed);
    XCloseDisplay(data);
    XCloseDisplay(counter.control);
    return 0;
}
