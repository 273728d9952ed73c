// Owns the X11 clipboard in tests, as another application would, and counts what it sends.
//
//   ClipboardOwner TEXT PNG_BYTES [--stall] [--low-bound] [--primary]
//
// Offers TEXT as UTF8_STRING and, unless PNG_BYTES is 0, PNG_BYTES bytes as "image/png"
// (incrementally, in chunks, when large, announced with their size, or with --low-bound
// with a lower bound of one byte, as the protocol allows); with --primary it owns the selection
// that the middle button pastes instead. Prints "ready" once it owns the clipboard. With
// --stall it answers no request until a line "go" comes on its input. On "quit" (or the end of its input) it
// prints "sent N asked M", N the bytes of image data it handed over and M the requests it was
// sent for the clipboard's contents (their list included), and exits.

#include "support/SelectionNotify.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include <poll.h>
#include <unistd.h>

namespace {

// Well under the largest request a server takes without the big-requests extension.
constexpr size_t chunkSize = 64 * 1024;

xcb_atom_t intern(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

struct Transfer
{
    size_t offset = 0;
    bool finished = false;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const std::string text = argv[1];
    const size_t pngBytes = std::strtoull(argv[2], nullptr, 10);
    bool stalled = false;
    bool lowBound = false;
    bool primary = false;
    for (int i = 3; i < argc; ++i) {
        stalled = stalled || std::strcmp(argv[i], "--stall") == 0;
        lowBound = lowBound || std::strcmp(argv[i], "--low-bound") == 0;
        primary = primary || std::strcmp(argv[i], "--primary") == 0;
    }

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 3;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
    const xcb_atom_t clipboard = primary ? xcb_atom_t(XCB_ATOM_PRIMARY) : intern(c, "CLIPBOARD");
    const xcb_atom_t targets = intern(c, "TARGETS");
    const xcb_atom_t utf8 = intern(c, "UTF8_STRING");
    const xcb_atom_t png = intern(c, "image/png");
    const xcb_atom_t incr = intern(c, "INCR");
    xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
    xcb_flush(c);
    std::printf("ready\n");
    std::fflush(stdout);

    const std::vector<char> image(pngBytes, 'p');
    size_t sent = 0;
    size_t asked = 0;
    std::deque<xcb_selection_request_event_t> waiting;
    // Incremental transfers under way, by requestor window and property.
    std::map<std::pair<xcb_window_t, xcb_atom_t>, Transfer> transfers;
    std::string input;
    bool quit = false;

    auto answer = [&](const xcb_selection_request_event_t& request) {
        xcb_atom_t property = request.property == XCB_ATOM_NONE ? request.target : request.property;
        if (request.target == targets) {
            const xcb_atom_t offered[] = {targets, utf8, png};
            const uint32_t count = image.empty() ? 2 : 3;
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                                count, offered);
        } else if (request.target == png && image.empty()) {
            property = XCB_ATOM_NONE;
        } else if (request.target == utf8) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, utf8, 8,
                                uint32_t(text.size()), text.data());
        } else if (request.target == png && image.size() <= chunkSize) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, png, 8,
                                uint32_t(image.size()), image.data());
            sent += image.size();
        } else if (request.target == png) {
            // Announced with a lower bound of its size; the data goes as the requestor deletes.
            const uint32_t size = lowBound ? 1u : uint32_t(std::min<size_t>(image.size(), 0xffffffffu));
            const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(c, request.requestor, XCB_CW_EVENT_MASK, &events);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, incr, 32, 1, &size);
            transfers[{request.requestor, property}] = Transfer{};
        } else {
            property = XCB_ATOM_NONE;
        }
        marbletray::test::notifySelection(c, request, property);
    };

    while (!quit) {
        pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        ::poll(fds, 2, -1);
        if (fds[1].revents) {
            char buffer[256];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof(buffer));
            if (n <= 0) {
                quit = true;
            } else {
                input.append(buffer, size_t(n));
            }
            size_t end = 0;
            while ((end = input.find('\n')) != std::string::npos) {
                const std::string line = input.substr(0, end);
                input.erase(0, end + 1);
                if (line == "go") {
                    stalled = false;
                    while (!waiting.empty()) {
                        answer(waiting.front());
                        waiting.pop_front();
                    }
                } else if (line == "quit") {
                    quit = true;
                }
            }
        }
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_SELECTION_REQUEST) {
                const auto request = *reinterpret_cast<xcb_selection_request_event_t*>(event);
                ++asked;
                if (stalled)
                    waiting.push_back(request);
                else
                    answer(request);
            } else if (type == XCB_PROPERTY_NOTIFY) {
                const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
                const auto it = transfers.find({notify->window, notify->atom});
                if (notify->state == XCB_PROPERTY_DELETE && it != transfers.end() && !it->second.finished) {
                    Transfer& transfer = it->second;
                    const size_t length = std::min(chunkSize, image.size() - transfer.offset);
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, notify->window, notify->atom, png, 8,
                                        uint32_t(length), image.data() + transfer.offset);
                    transfer.offset += length;
                    sent += length;
                    transfer.finished = length == 0;
                    xcb_flush(c);
                }
            }
            std::free(event);
        }
        if (xcb_connection_has_error(c))
            break;
    }
    std::printf("sent %zu asked %zu\n", sent, asked);
    std::fflush(stdout);
    xcb_disconnect(c);
    return 0;
}
