// The slide show: the book turns by itself every few seconds, from the end back to the start where
// the book repeats it. The bus hears when it starts and stops ("playingchanged") and tells it of
// each move ("viewchanged"), which starts the wait again.

// What the slide show does at the end of a wait: 'next', 'first' (back to the start) or 'stop'.
export function slideStep(atEnd, repeat) {
    if (!atEnd) {
        return 'next';
    }
    return repeat ? 'first' : 'stop';
}

export class SlideShow {
    constructor(bus, state, turning) {
        this.bus = bus;
        this.state = state;
        this.turning = turning;
        this.playing = false;
        this.timer = 0;
        bus.on('viewchanged', () => {
            if (this.playing) {
                this.schedule();
            }
        });
    }

    setPlaying(on) {
        this.playing = on;
        clearTimeout(this.timer);
        if (on) {
            this.schedule();
        }
        this.bus.dispatch('playingchanged', { playing: on });
    }

    schedule() {
        const book = this.state.book;
        clearTimeout(this.timer);
        this.timer = setTimeout(() => {
            if (!this.playing) {
                return;
            }
            const step = slideStep(this.state.atEnd(), book.slideRepeat);
            if (step === 'next') {
                this.turning.next();
            } else if (step === 'first') {
                this.turning.goToView(0);
            } else {
                this.setPlaying(false);
            }
        }, book.slideDelay * 1000);
    }
}
