// window.flashHost: a movie page's side of the movie host control. The control runs this before the
// page's own scripts, as the body of a function that receives `config` ({ movieFolder: the absolute
// folder of the movie file, ending in "/"; bridge: the name the host's end is published under for this
// load }) and that also holds Qt's web channel client (QWebChannel).
// Requests cross in the ExternalInterface XML form, unchanged in both directions.
'use strict';
if (window.flashHost) {
    return;
}
const movieBase = location.origin + '/movie/';
// An address the host never serves.
const refused = location.origin + '/refused/';
const callbacks = Object.create(null);
const outbox = [];
let bridge = null;

function escapeText(text) {
    return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

function escapeAttribute(text) {
    return escapeText(text).replace(/"/g, '&quot;');
}

function argumentXml(value) {
    if (typeof value === 'number') {
        return '<number>' + String(value) + '</number>';
    }
    if (value === true || value === false) {
        return '<' + value + '/>';
    }
    if (value === null || value === undefined) {
        return '<null/>';
    }
    return '<string>' + escapeText(value) + '</string>';
}

function requestText(name, args) {
    return '<invoke name="' + escapeAttribute(name) + '" returntype="xml"><arguments>' +
        args.map(argumentXml).join('') + '</arguments></invoke>';
}

function argumentValue(node) {
    switch (node.nodeName) {
    case 'number':
        return Number(node.textContent);
    case 'true':
        return true;
    case 'false':
        return false;
    case 'null':
        return null;
    case 'undefined':
        return undefined;
    default:
        return node.textContent;
    }
}

function deliver(text) {
    const doc = new DOMParser().parseFromString(text, 'application/xml');
    const invoke = doc.documentElement;
    if (!invoke || invoke.nodeName !== 'invoke' || doc.getElementsByTagName('parsererror').length) {
        console.error('flashHost: not a request: ' + text);
        return;
    }
    const name = invoke.getAttribute('name');
    const list = Array.prototype.find.call(invoke.children, function (node) {
        return node.nodeName === 'arguments';
    });
    const args = list ? Array.prototype.map.call(list.children, argumentValue) : [];
    const callback = callbacks[name];
    if (!callback) {
        console.warn('flashHost: no callback ' + name);
        return;
    }
    try {
        callback.apply(null, args);
    } catch (e) {
        console.error(e);
    }
}

function send(message) {
    if (!bridge) {
        outbox.push(message);
    } else if (message.request === undefined) {
        bridge.ready();
    } else {
        bridge.call(message.request);
    }
}

function connect(attempt) {
    if (typeof qt === 'undefined' || !qt.webChannelTransport) {
        if (attempt < 100) {
            setTimeout(connect, 10, attempt + 1);
        } else {
            console.error('flashHost: no channel to the host');
        }
        return;
    }
    const webChannel = new QWebChannel(qt.webChannelTransport, function (channel) {
        const own = channel.objects[config.bridge];
        if (!own) {
            // The movie was unloaded before the page came to the channel.
            return;
        }
        own.deliver.connect(deliver);
        // The host takes the bridge off the channel when it unloads the movie (its connections go with
        // it there): from then on the page has no one to call, and its calls wait as before the channel.
        own.destroyed.connect(function () {
            bridge = null;
        });
        bridge = own;
        outbox.splice(0).forEach(send);
    });
    // The control's one channel carries each load's bridge in turn, and the host's signals reach
    // whatever page is showing: those of another load's bridge are not for this page, nor those of its
    // own bridge before the page knows it (the movie unloaded while the page was coming to the channel).
    const handleSignal = webChannel.handleSignal;
    webChannel.handleSignal = function (message) {
        if (message.object === config.bridge && webChannel.objects[config.bridge]) {
            handleSignal(message);
        }
    };
}

function encodePath(path) {
    return path.split('/').map(encodeURIComponent).join('/');
}

// Only addresses inside the movie's folder; anything else gets one that fails to load.
function resolve(path) {
    const text = String(path).replace(/\\/g, '/');
    let relative;
    if (text.startsWith('/')) {
        if (!text.startsWith(config.movieFolder)) {
            return refused;
        }
        relative = text.slice(config.movieFolder.length);
    } else if (/^[A-Za-z][A-Za-z0-9+.-]*:/.test(text)) {
        return refused;
    } else {
        relative = text;
    }
    let url;
    try {
        url = new URL(encodePath(relative), movieBase).href;
    } catch (e) {
        return refused;
    }
    return url.startsWith(movieBase) ? url : refused;
}

// The web engine runs fetch() for web addresses only: the movie's own addresses go through
// XMLHttpRequest, which it runs for them, and come back as the Response fetch() would give.
const webFetch = window.fetch;
window.fetch = function (input, init) {
    const url = new URL(input instanceof Request ? input.url : String(input), location.href);
    if (url.protocol !== location.protocol) {
        return webFetch.apply(this, arguments);
    }
    return new Promise(function (resolveFetch, rejectFetch) {
        const xhr = new XMLHttpRequest();
        xhr.open((init && init.method) || 'GET', url.href);
        xhr.responseType = 'arraybuffer';
        xhr.onload = function () {
            resolveFetch(new Response(xhr.response, { status: xhr.status || 200, statusText: xhr.statusText }));
        };
        xhr.onerror = function () {
            rejectFetch(new TypeError('Failed to fetch ' + url.href));
        };
        xhr.send();
    });
};

Object.defineProperty(window, 'flashHost', {
    value: Object.freeze({
        addCallback: function (name, fn) {
            callbacks[name] = fn;
        },
        call: function (name) {
            send({ request: requestText(name, Array.prototype.slice.call(arguments, 1)) });
        },
        ready: function () {
            send({});
        },
        movieBase: movieBase,
        resolve: resolve,
    }),
});
connect(0);
