// The viewer's components tell each other what happened and ask for what they cannot do
// themselves through one bus: a name and a plain object of details, handed to the listeners of
// that name at once, in the order they were added.

export class EventBus {
    constructor() {
        this.listeners = new Map();
    }

    on(name, listener) {
        if (!this.listeners.has(name)) {
            this.listeners.set(name, []);
        }
        this.listeners.get(name).push(listener);
    }

    off(name, listener) {
        const list = this.listeners.get(name);
        const at = list ? list.indexOf(listener) : -1;
        if (at >= 0) {
            list.splice(at, 1);
        }
    }

    dispatch(name, details) {
        // A listener added or removed while the event is handed out changes the next one only.
        (this.listeners.get(name) || []).slice().forEach(function (listener) { listener(details || {}); });
    }
}
