// The first view's pictures painted: until then the pages around, the curl's stages and the pages'
// texts wait, so that on a slow link those do not share it with the pictures the reader waits for.

const FIRST_VIEW_WAIT = 5000; // ms the others wait at most for the first view's pictures

export class FirstView {
    constructor() {
        this.host = null;
        this.shown = false;     // the first view's pictures are painted
        this.painted = null;
    }

    // The viewer, whose open pages' pictures are looked at.
    setHost(host) {
        this.host = host;
    }

    // Resolves once the pictures of the first view shown are loaded and painted (after
    // FIRST_VIEW_WAIT at the latest); shown tells it has.
    whenPainted() {
        if (!this.painted) {
            this.painted = new Promise((resolve) => {
                const started = performance.now();
                const loaded = () => Array.from(this.host.querySelectorAll('.tv-slot .tv-page img.tv-img'))
                    .every((img) => img.getAttribute('src') && img.complete);
                const look = () => {
                    if (loaded() || performance.now() - started > FIRST_VIEW_WAIT) {
                        // The frame after the pictures are complete is the one that shows them.
                        requestAnimationFrame(() => setTimeout(() => {
                            this.shown = true;
                            resolve();
                        }, 0));
                    } else {
                        setTimeout(look, 30);
                    }
                };
                requestAnimationFrame(look);
            });
        }
        return this.painted;
    }
}
