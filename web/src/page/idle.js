// Work that waits until the browser is idle.

// Runs work when the browser is idle (soon, where it cannot tell); gives what cancelIdleWork takes.
export function idleWork(work) {
    return window.requestIdleCallback ? requestIdleCallback(work, { timeout: 1000 }) : -setTimeout(work, 0);
}

export function cancelIdleWork(id) {
    if (id > 0) {
        cancelIdleCallback(id);
    } else if (id < 0) {
        clearTimeout(-id);
    }
}
