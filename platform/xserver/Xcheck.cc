// Xcheck: the test client of the trial run. Shows a sample image on the
// display named by DISPLAY (colour bars, a grey ramp, a grid and the screen's
// resolution as text) with two buttons. A click on "Yes, the display works"
// exits 1 (passed); a click on "No" or any key exits 0. A user in front of a
// blank or garbled screen presses a key. It cannot open the display, loses
// its connection or meets a protocol error: 255.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kPassed = 1;
constexpr int kNotPassed = 0;
constexpr int kBroken = 255;

const char *const kYesLabel = "Yes, the display works";
const char *const kNoLabel = "No";

struct Button {
    Window window = 0;
    const char *label;
    int x, y, width, height;
};

struct Client {
    Display *display;
    int screen;
    Window main = 0;
    GC gc;
    XFontStruct *font;
    int width, height;
    Button yes{0, kYesLabel, 0, 0, 0, 0};
    Button no{0, kNoLabel, 0, 0, 0, 0};
};

// An allocated colour, or black/white by brightness when the colour map
// has no room (small depths).
unsigned long colour(Client &c, unsigned short r, unsigned short g, unsigned short b)
{
    XColor wanted{};
    wanted.red = r;
    wanted.green = g;
    wanted.blue = b;
    wanted.flags = DoRed | DoGreen | DoBlue;
    if (XAllocColor(c.display, DefaultColormap(c.display, c.screen), &wanted))
        return wanted.pixel;
    bool bright = (r / 3 + g / 3 + b / 3) > 0x7fff;
    return bright ? WhitePixel(c.display, c.screen) : BlackPixel(c.display, c.screen);
}

void fill(Client &c, unsigned long pixel, int x, int y, int w, int h)
{
    XSetForeground(c.display, c.gc, pixel);
    XFillRectangle(c.display, c.main, c.gc, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
}

void text(Client &c, Window w, unsigned long pixel, int x, int baseline, const std::string &s)
{
    XSetForeground(c.display, c.gc, pixel);
    XDrawString(c.display, w, c.gc, x, baseline, s.c_str(), static_cast<int>(s.size()));
}

int text_width(const Client &c, const char *s)
{
    return XTextWidth(c.font, s, static_cast<int>(std::string(s).size()));
}

// The sample image: the upper half colour bars, then a grey ramp, a grid
// over everything, and the resolution in the middle.
void draw_image(Client &c)
{
    static const unsigned short bars[][3] = {
        {0xffff, 0xffff, 0xffff}, {0xffff, 0xffff, 0}, {0, 0xffff, 0xffff}, {0, 0xffff, 0},
        {0xffff, 0, 0xffff},      {0xffff, 0, 0},      {0, 0, 0xffff},      {0, 0, 0}};
    constexpr int kBars = 8, kGreys = 32, kGrid = 64;
    int bar_height = c.height / 2, ramp_top = bar_height, ramp_height = c.height / 4;
    for (int i = 0; i < kBars; ++i) {
        int x0 = c.width * i / kBars, x1 = c.width * (i + 1) / kBars;
        fill(c, colour(c, bars[i][0], bars[i][1], bars[i][2]), x0, 0, x1 - x0, bar_height);
    }
    for (int i = 0; i < kGreys; ++i) {
        int x0 = c.width * i / kGreys, x1 = c.width * (i + 1) / kGreys;
        auto level = static_cast<unsigned short>(0xffff * i / (kGreys - 1));
        fill(c, colour(c, level, level, level), x0, ramp_top, x1 - x0, ramp_height);
    }
    fill(c, BlackPixel(c.display, c.screen), 0, ramp_top + ramp_height, c.width,
         c.height - ramp_top - ramp_height);
    XSetForeground(c.display, c.gc, colour(c, 0x8000, 0x8000, 0x8000));
    for (int x = 0; x < c.width; x += kGrid)
        XDrawLine(c.display, c.main, c.gc, x, 0, x, c.height - 1);
    for (int y = 0; y < c.height; y += kGrid)
        XDrawLine(c.display, c.main, c.gc, 0, y, c.width - 1, y);
    XDrawRectangle(c.display, c.main, c.gc, 0, 0, static_cast<unsigned>(c.width - 1),
                   static_cast<unsigned>(c.height - 1));

    std::string resolution = std::to_string(c.width) + "x" + std::to_string(c.height) + ", " +
                             std::to_string(DefaultDepth(c.display, c.screen)) + " bits";
    std::string question = "Does the display look right? Any key means no.";
    int line = c.font->ascent + c.font->descent;
    int y = ramp_top + ramp_height + line * 2;
    unsigned long white = WhitePixel(c.display, c.screen);
    text(c, c.main, white, (c.width - text_width(c, resolution.c_str())) / 2, y, resolution);
    text(c, c.main, white, (c.width - text_width(c, question.c_str())) / 2, y + line * 2, question);
}

void draw_button(Client &c, const Button &b)
{
    int baseline = (b.height + c.font->ascent - c.font->descent) / 2;
    text(c, b.window, BlackPixel(c.display, c.screen), (b.width - text_width(c, b.label)) / 2,
         baseline, b.label);
}

// Buttons are child windows named by their labels, side by side below the
// text.
void make_button(Client &c, Button &b, int x, int y, int width, int height)
{
    b.x = x;
    b.y = y;
    b.width = width;
    b.height = height;
    b.window = XCreateSimpleWindow(c.display, c.main, x, y, static_cast<unsigned>(width),
                                   static_cast<unsigned>(height), 2, BlackPixel(c.display, c.screen),
                                   WhitePixel(c.display, c.screen));
    XStoreName(c.display, b.window, b.label);
    XSelectInput(c.display, b.window, ExposureMask | ButtonPressMask);
}

void layout(Client &c)
{
    int line = c.font->ascent + c.font->descent;
    int height = line * 2;
    int width = std::max(text_width(c, kYesLabel), text_width(c, kNoLabel)) + line * 2;
    int gap = line * 2;
    int y = std::min(c.height - height - line, c.height * 3 / 4 + line * 6);
    int x = (c.width - 2 * width - gap) / 2;
    make_button(c, c.yes, x, y, width, height);
    make_button(c, c.no, x + width + gap, y, width, height);
}

int run(Client &c)
{
    for (;;) {
        XEvent event;
        XNextEvent(c.display, &event);
        switch (event.type) {
        case Expose:
            if (event.xexpose.count != 0)
                break;
            if (event.xexpose.window == c.main)
                draw_image(c);
            else if (event.xexpose.window == c.yes.window)
                draw_button(c, c.yes);
            else if (event.xexpose.window == c.no.window)
                draw_button(c, c.no);
            break;
        case MapNotify:
            // No window manager on the trial server: take the keyboard.
            if (event.xmap.window == c.main)
                XSetInputFocus(c.display, c.main, RevertToPointerRoot, CurrentTime);
            break;
        case ButtonPress:
            if (event.xbutton.window == c.yes.window)
                return kPassed;
            if (event.xbutton.window == c.no.window)
                return kNotPassed;
            break;
        case KeyPress:
            return kNotPassed;
        default:
            break;
        }
    }
}

// Xlib's own handlers exit with status 1, which the trial takes for the
// user's confirmation: a server that went away or refused a request confirms
// nothing.
int connection_lost(Display *)
{
    std::fprintf(stderr, "Xcheck: the connection to the display was lost\n");
    std::_Exit(kBroken);
}

int protocol_error(Display *display, XErrorEvent *error)
{
    char text[128] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "Xcheck: X error on request %d: %s\n", error->request_code, text);
    std::_Exit(kBroken);
}

} // namespace

int main()
{
    Client c{};
    // A write to a server that went away must reach the handler of a lost
    // connection, not end the client by SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    XSetIOErrorHandler(connection_lost);
    XSetErrorHandler(protocol_error);
    c.display = XOpenDisplay(nullptr);
    if (!c.display) {
        std::fprintf(stderr, "Xcheck: cannot open display \"%s\"\n", XDisplayName(nullptr));
        return kBroken;
    }
    c.screen = DefaultScreen(c.display);
    c.width = DisplayWidth(c.display, c.screen);
    c.height = DisplayHeight(c.display, c.screen);
    c.font = XLoadQueryFont(c.display, "fixed");
    if (!c.font) {
        std::fprintf(stderr, "Xcheck: the server has no font \"fixed\"\n");
        return kBroken;
    }

    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(c.display, c.screen);
    attributes.event_mask = ExposureMask | KeyPressMask | StructureNotifyMask;
    c.main = XCreateWindow(c.display, RootWindow(c.display, c.screen), 0, 0,
                           static_cast<unsigned>(c.width), static_cast<unsigned>(c.height), 0,
                           CopyFromParent, InputOutput, CopyFromParent,
                           CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
    XStoreName(c.display, c.main, "Xcheck");
    c.gc = XCreateGC(c.display, c.main, 0, nullptr);
    XSetFont(c.display, c.gc, c.font->fid);
    layout(c);
    XMapSubwindows(c.display, c.main);
    XMapRaised(c.display, c.main);
    int status = run(c);
    XFreeGC(c.display, c.gc);
    XFreeFont(c.display, c.font);
    XDestroyWindow(c.display, c.main);
    XCloseDisplay(c.display);
    return status;
}
