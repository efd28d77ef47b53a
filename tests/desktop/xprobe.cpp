// Reads back what an X server shows, for the desktop checks: the pointer's cursor shape and a
// polite close of a window.
//   xprobe refs FILE       records the images of the X cursors arrow, hand and grab (what SDL's
//                          system cursors are) into FILE; run it with no pointer grab active
//   xprobe cursor FILE     prints arrow, hand, grab or other: the cursor shown now, compared pixel by
//                          pixel with the recorded ones
//   xprobe close WINDOW    asks the window to close (WM_DELETE_WINDOW), as the title bar's button does
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Image {
    int w = 0, h = 0, xhot = 0, yhot = 0;
    std::vector<unsigned long> pixels;
    bool operator==(const Image& o) const {
        return w == o.w && h == o.h && xhot == o.xhot && yhot == o.yhot && pixels == o.pixels;
    }
};

Image Current(Display* d) {
    Image out;
    XSync(d, False);
    if (XFixesCursorImage* c = XFixesGetCursorImage(d)) {
        out.w = c->width;
        out.h = c->height;
        out.xhot = c->xhot;
        out.yhot = c->yhot;
        out.pixels.assign(c->pixels, c->pixels + std::size_t(c->width) * c->height);
        XFree(c);
    }
    return out;
}

void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(60)); }

// The image of each font cursor, shown on a small window of our own under the pointer; the pointer
// goes back where it was afterwards.
std::vector<std::pair<const char*, Image>> References(Display* d) {
    const Window rootw = DefaultRootWindow(d);
    Window r, child;
    int rx = 0, ry = 0, wx, wy;
    unsigned mask;
    XQueryPointer(d, rootw, &r, &child, &rx, &ry, &wx, &wy, &mask);
    XSetWindowAttributes a{};
    a.override_redirect = True;
    Window probe = XCreateWindow(d, rootw, 0, 0, 48, 48, 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect, &a);
    XMapRaised(d, probe);
    XWarpPointer(d, None, probe, 0, 0, 0, 0, 24, 24);
    std::vector<std::pair<const char*, Image>> out;
    const std::pair<const char*, unsigned> shapes[] = {{"arrow", XC_left_ptr}, {"hand", XC_hand2}, {"grab", XC_fleur}};
    for (auto [name, shape] : shapes) {
        Cursor c = XCreateFontCursor(d, shape);
        XDefineCursor(d, probe, c);
        XSync(d, False);
        Settle();
        out.emplace_back(name, Current(d));
        XFreeCursor(d, c);
    }
    XDestroyWindow(d, probe);
    XWarpPointer(d, None, rootw, 0, 0, 0, 0, rx, ry);
    XSync(d, False);
    return out;
}

bool HasXfixes(Display* d) {
    int ev, err;
    if (XFixesQueryExtension(d, &ev, &err)) return true;
    std::fprintf(stderr, "xprobe: the X server has no XFIXES\n");
    return false;
}

void Write(std::ofstream& f, const Image& img) {
    const long head[4] = {img.w, img.h, img.xhot, img.yhot};
    f.write(reinterpret_cast<const char*>(head), sizeof head);
    f.write(reinterpret_cast<const char*>(img.pixels.data()), std::streamsize(img.pixels.size() * sizeof(unsigned long)));
}

bool Read(std::ifstream& f, Image& img) {
    long head[4];
    if (!f.read(reinterpret_cast<char*>(head), sizeof head) || head[0] <= 0 || head[1] <= 0 || head[0] > 512 || head[1] > 512)
        return false;
    img.w = int(head[0]), img.h = int(head[1]), img.xhot = int(head[2]), img.yhot = int(head[3]);
    img.pixels.resize(std::size_t(img.w) * img.h);
    return bool(f.read(reinterpret_cast<char*>(img.pixels.data()), std::streamsize(img.pixels.size() * sizeof(unsigned long))));
}

constexpr const char* kNames[] = {"arrow", "hand", "grab"};

int RecordReferences(Display* d, const char* file) {
    if (!HasXfixes(d)) return 2;
    auto refs = References(d);
    std::ofstream f(file, std::ios::binary);
    for (auto& [name, img] : refs) Write(f, img);
    return f ? 0 : 2;
}

int CursorName(Display* d, const char* file) {
    if (!HasXfixes(d)) return 2;
    std::ifstream f(file, std::ios::binary);
    std::vector<Image> refs(3);
    for (Image& r : refs)
        if (!Read(f, r)) {
            std::fprintf(stderr, "xprobe: %s holds no cursor images (xprobe refs)\n", file);
            return 2;
        }
    // Let a cursor change that is under way land.
    Image now;
    for (int i = 0; i < 20; ++i) {
        Settle();
        Image next = Current(d);
        if (i > 2 && next == now) break;
        now = next;
    }
    for (std::size_t i = 0; i < refs.size(); ++i)
        if (refs[i] == now) {
            std::printf("%s\n", kNames[i]);
            return 0;
        }
    std::printf("other\n");
    return 0;
}

int Close(Display* d, Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XSync(d, False);
    return 0;
}

// Asks the window manager to maximise a window (what its title bar's button does).
int Maximize(Display* d, Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 1;  // add
    e.xclient.data.l[1] = static_cast<long>(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    e.xclient.data.l[2] = static_cast<long>(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    e.xclient.data.l[3] = 1;  // a normal application
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XSync(d, False);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "xprobe: cannot open the display\n");
        return 2;
    }
    int rc = 2;
    if (argc == 3 && std::strcmp(argv[1], "refs") == 0) rc = RecordReferences(d, argv[2]);
    else if (argc == 3 && std::strcmp(argv[1], "cursor") == 0) rc = CursorName(d, argv[2]);
    else if (argc == 3 && std::strcmp(argv[1], "close") == 0) rc = Close(d, std::strtoul(argv[2], nullptr, 0));
    else if (argc == 3 && std::strcmp(argv[1], "maximize") == 0) rc = Maximize(d, std::strtoul(argv[2], nullptr, 0));
    else std::fprintf(stderr, "usage: xprobe refs FILE | xprobe cursor FILE | xprobe close WINDOW | xprobe maximize WINDOW\n");
    XCloseDisplay(d);
    return rc;
}
