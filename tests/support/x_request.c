/* What the end-to-end scripts need from the X server that xdotool does not do, built by them at
 * run time with the host's compiler:
 *   x_request close <window>   sends the window WM_DELETE_WINDOW, the close request that a window
 *                              manager sends for the title bar's close button and Alt+F4
 *                              (xdotool's windowclose destroys the window without asking it)
 *   x_request clipboard        prints the text of the CLIPBOARD selection (UTF-8), as a message
 *                              box puts it there on Ctrl+C; exit 1 when there is none
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static int send_close(Display* display, Window window) {
  XEvent event;
  memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
  event.xclient.data.l[1] = CurrentTime;
  if (!XSendEvent(display, window, False, NoEventMask, &event)) return 1;
  XSync(display, False);
  return 0;
}

static int print_clipboard(Display* display) {
  Window own = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom property = XInternAtom(display, "X_REQUEST_CLIPBOARD", False);
  XConvertSelection(display, XInternAtom(display, "CLIPBOARD", False), utf8, property, own,
                    CurrentTime);
  /* The owner answers with SelectionNotify; a few seconds at most. */
  time_t give_up = time(NULL) + 5;
  XEvent event;
  for (;;) {
    if (XCheckTypedWindowEvent(display, own, SelectionNotify, &event)) break;
    if (time(NULL) > give_up) return 1;
    struct timespec pause = {0, 20 * 1000 * 1000};
    nanosleep(&pause, NULL);
  }
  if (event.xselection.property == None) return 1;
  Atom type;
  int format;
  unsigned long count, left;
  unsigned char* data = NULL;
  if (XGetWindowProperty(display, own, property, 0, 1 << 20, True, AnyPropertyType, &type, &format,
                         &count, &left, &data) != Success ||
      !data)
    return 1;
  fwrite(data, 1, count, stdout);
  XFree(data);
  return 0;
}

int main(int argc, char** argv) {
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "x_request: no display\n");
    return 2;
  }
  int status = 2;
  if (argc == 3 && strcmp(argv[1], "close") == 0)
    status = send_close(display, (Window)strtoul(argv[2], NULL, 0));
  else if (argc == 2 && strcmp(argv[1], "clipboard") == 0)
    status = print_clipboard(display);
  else
    fprintf(stderr, "usage: x_request close <window> | clipboard\n");
  XCloseDisplay(display);
  return status;
}
