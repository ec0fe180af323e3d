// A small X11 program for the embedding test: opens one top-level window
// that takes part in WM_DELETE_WINDOW, prints "WINDOW <id>", and then
// prints "DELETE <n>" for each close request (destroying the window at the
// first), and "PRESS <button>" for each mouse press it receives. Commands on
// standard input: "size" prints "SIZE <w>x<h>", "click <x> <y>" presses and
// releases button 1 at that point of the window as a user does, through the
// server's test input ("CLICKED"), "destroy" ends the window itself ("DESTROYED"), "quit"
// prints "DELETES <n>" and ends the program.
#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(reply);
  return atom;
}

// The server's test input (the XTEST extension's FakeInput request; the
// extension's client library is not needed for one request).
xcb_extension_t gXTest = {"XTEST", 0};
struct TFakeInput {
  uint8_t major, minor;
  uint16_t length;
  uint8_t type, detail, pad0[2];
  uint32_t time;
  xcb_window_t root;
  uint8_t pad1[8];
  int16_t rootX, rootY;
  uint8_t pad2[7];
  uint8_t deviceid;
};
static_assert(sizeof(TFakeInput) == 36);

void FakeInput(xcb_connection_t* c, uint8_t type, uint8_t detail, xcb_window_t root, int16_t x, int16_t y) {
  static const xcb_protocol_request_t request = {2, &gXTest, 2, 1};
  TFakeInput out{};
  out.type = type;
  out.detail = detail;
  out.root = root;
  out.rootX = x;
  out.rootY = y;
  iovec parts[4];
  parts[2].iov_base = &out;
  parts[2].iov_len = sizeof out;
  parts[3].iov_base = nullptr;
  parts[3].iov_len = 0;
  xcb_send_request(c, 0, parts + 2, &request);
}

}  // namespace

int main() {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::printf("NODISPLAY\n");
    return 1;
  }
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t window = xcb_generate_id(c);
  const uint32_t values[] = {0xC0392Bu, XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_BUTTON_PRESS};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 320, 200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  const xcb_atom_t protocols = Atom(c, "WM_PROTOCOLS");
  const xcb_atom_t deleteWindow = Atom(c, "WM_DELETE_WINDOW");
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, protocols, XCB_ATOM_ATOM, 32, 1, &deleteWindow);
  xcb_map_window(c, window);
  xcb_flush(c);
  std::printf("WINDOW %u\n", window);
  std::fflush(stdout);

  int deletes = 0;
  bool alive = true;
  std::string input;
  pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {0, POLLIN, 0}};
  for (;;) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
      if ((event->response_type & 0x7F) == XCB_BUTTON_PRESS) {
        std::printf("PRESS %d\n", reinterpret_cast<xcb_button_press_event_t*>(event)->detail);
        std::fflush(stdout);
      }
      if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
        const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
        if (message->type == protocols && message->data.data32[0] == deleteWindow) {
          std::printf("DELETE %d\n", ++deletes);
          std::fflush(stdout);
          if (alive) {
            xcb_destroy_window(c, window);
            xcb_flush(c);
            alive = false;
          }
        }
      }
      std::free(event);
    }
    if (xcb_connection_has_error(c)) return 1;
    if (poll(fds, 2, -1) < 0) return 1;
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      char buffer[256];
      const ssize_t n = read(0, buffer, sizeof buffer);
      if (n <= 0) return 0;
      input.append(buffer, static_cast<size_t>(n));
      for (size_t end; (end = input.find('\n')) != std::string::npos; input.erase(0, end + 1)) {
        const std::string command = input.substr(0, end);
        if (command == "size") {
          xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
          std::printf("SIZE %dx%d\n", g ? g->width : 0, g ? g->height : 0);
          std::free(g);
        } else if (command.rfind("click ", 0) == 0) {
          int px = 0, py = 0;
          std::sscanf(command.c_str() + 6, "%d %d", &px, &py);
          xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
              c, xcb_translate_coordinates(c, window, screen->root, int16_t(px), int16_t(py)), nullptr);
          const int16_t x = at ? at->dst_x : 0, y = at ? at->dst_y : 0;
          std::free(at);
          FakeInput(c, XCB_MOTION_NOTIFY, 0, screen->root, x, y);
          FakeInput(c, XCB_BUTTON_PRESS, 1, XCB_NONE, 0, 0);
          FakeInput(c, XCB_BUTTON_RELEASE, 1, XCB_NONE, 0, 0);
          xcb_flush(c);
          std::printf("CLICKED\n");
        } else if (command == "destroy" && alive) {
          xcb_destroy_window(c, window);
          xcb_flush(c);
          alive = false;
          std::printf("DESTROYED\n");
        } else if (command == "quit") {
          std::printf("DELETES %d\n", deletes);
          std::fflush(stdout);
          xcb_disconnect(c);
          return 0;
        }
        std::fflush(stdout);
      }
    }
  }
}
