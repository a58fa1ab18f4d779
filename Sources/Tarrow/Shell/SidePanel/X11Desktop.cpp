/*
 * Talks to the X server over the connection Qt already has open. Each public function first asks
 * `connection` for it and returns early when there is none, as on another platform. Desktop
 * placement goes as messages to the window manager, presses come back through a native event
 * filter on Qt's event stream, and the compositor is found by asking who owns a selection.
 */
#include "Shell/SidePanel/X11Desktop.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCursor>
#include <QGuiApplication>
#include <QObject>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>
#include <cstring>

namespace {

// The connection belongs to Qt and must not be closed here.
xcb_connection_t* connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootOf(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    // Waits for the server's answer. The 0 asks it to create a name it does not know yet, so NONE
    // comes back only when the request fails. The caller frees the reply, and freeing null is
    // harmless.
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return found;
}

// A request to the window manager about one of our windows (the EWMH way: sent to the root).
void tellWindowManager(xcb_connection_t* c, xcb_window_t window, xcb_atom_t type, uint32_t d0, uint32_t d1) {
    xcb_client_message_event_t message;
    // Words not set below must go out as 0, since the whole event is sent.
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    message.data.data32[0] = d0;
    message.data.data32[1] = d1;
    message.data.data32[3] = 1; // from an application
    xcb_send_event(c, 0, rootOf(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
}

// Raw presses come to the root window for every press on the display, whoever gets it.
class RawPresses : public QObject, public QAbstractNativeEventFilter {
public:
    // `owner` becomes the QObject parent, so destroying it deletes this object and ends the
    // watching.
    RawPresses(QObject* owner, uint8_t opcode, std::function<void()> pressed)
        : QObject(owner), opcode_(opcode), pressed_(std::move(pressed)) {
        qApp->installNativeEventFilter(this);
    }
    ~RawPresses() override { qApp->removeNativeEventFilter(this); }

    // Returns false on every path: it only listens, and Qt goes on to handle the event.
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        // The top bit marks events sent by another client, so it is masked off: 0xA3 becomes 0x23,
        // which is 35, the generic event.
        if ((event->response_type & 0x7f) != XCB_GE_GENERIC) return false;
        auto* generic = reinterpret_cast<xcb_ge_generic_event_t*>(event);
        // Event numbers are counted per extension, so the type means something only once the
        // opcode matches.
        if (generic->extension != opcode_ || generic->event_type != XCB_INPUT_RAW_BUTTON_PRESS) return false;
        // A raw event names no window, so the pointer's position decides whose press it is. Wheel
        // steps, which X reports as buttons from 4 up, are passed over.
        const uint32_t button = reinterpret_cast<xcb_input_raw_button_press_event_t*>(event)->detail;
        // 1 and 3: left and right. A press over one of our own windows is Qt's to deliver.
        if ((button == 1 || button == 3) && !QGuiApplication::topLevelAt(QCursor::pos())) pressed_();
        return false;
    }

private:
    uint8_t opcode_;
    std::function<void()> pressed_;
};

} // namespace

namespace X11Desktop {

void showOnAllDesktops(QWindow* window) {
    xcb_connection_t* c = connection();
    if (!c || !window) return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    constexpr uint32_t add = 1, everyDesktop = 0xFFFFFFFF;
    tellWindowManager(c, id, atom(c, "_NET_WM_STATE"), add, atom(c, "_NET_WM_STATE_STICKY"));
    tellWindowManager(c, id, atom(c, "_NET_WM_DESKTOP"), everyDesktop, 0);
    // xcb buffers requests; without the flush the last message could wait until something else is
    // sent.
    xcb_flush(c);
}

void watchClicks(QObject* owner, std::function<void()> pressed) {
    xcb_connection_t* c = connection();
    if (!c) return;
    // This data is xcb's own cache and is not freed, unlike the replies.
    const xcb_query_extension_reply_t* input = xcb_get_extension_data(c, &xcb_input_id);
    if (!input || !input->present) return;
    // Raw events reach the root whatever grabs are active from XInput 2.1 on.
    xcb_input_xi_query_version_reply_t* version =
        xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr);
    // 2.0 fails, 2.1 and 3.0 pass; no reply counts as too old.
    const bool recent = version && (version->major_version > 2 || version->minor_version >= 1);
    std::free(version);
    if (!recent) return;
    // The request reads the mask words straight after the head, so `mask` must follow it directly;
    // the 1 is the number of those words.
    struct {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } select{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS};
    xcb_input_xi_select_events(c, rootOf(c), 1, &select.head);
    xcb_flush(c);
    // Not leaked: the owner deletes it. Each call adds another filter, so a second call for one
    // owner adds a second callback.
    new RawPresses(owner, input->major_opcode, std::move(pressed));
}

bool drawsTranslucency() {
    xcb_connection_t* c = connection();
    if (!c) return true;
    const int screen = 0;
    // A compositor owns the selection named after its screen, here _NET_WM_CM_S0; no owner, or no
    // reply, counts as no compositor.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom(c, name.constData())), nullptr);
    const bool owned = reply && reply->owner != XCB_NONE;
    std::free(reply);
    return owned;
}

} // namespace X11Desktop
