// The browser side of Allegro's web port (weballeg.h, wintern.h): the
// page's canvas (Module.canvas, which must have no border or padding), its
// key and mouse events, the timer, messages and the program's yield.
//
// The drivers' allegro_web_on_* functions are called from the browser's
// events and timers, which run only while the program yields or waits, and
// through callUserCallback, so that none is called once the program has
// ended. A program that waits (allegro_web_wait) goes on once the library
// has taken an input event.
mergeInto(LibraryManager.library, {
  $AllegroWeb__deps: ['$callUserCallback'],
  $AllegroWeb: {
    context: null,      // the canvas's 2D context while the graphics driver runs
    width: 0,           // the screen's size in its own pixels
    height: 0,
    eighths: 8,         // the factor the canvas shows it at, in eighths
    fitting: null,      // what follows the canvas's room and the device's pixels
    frameRequest: 0,    // the next frame's call of the graphics driver, if asked for
    keyCodes: {},       // KeyboardEvent.code to KEY_*
    keyListeners: null,
    mouseListeners: null,
    timer: 0,
    channel: null,      // the yield's MessageChannel
    wake: null,         // resumes the yielding program
    waiting: null,      // resumes the program waiting for input

    canvas: function() {
      return Module['canvas'] || null;
    },

    call: function(handler) {
      callUserCallback(handler);
    },

    // An input event, handed to the library; then the program goes on if
    // it waits for input. `waiting` is set only while the program is asleep
    // in that wait, so it is resumed at once, inside the event's own turn.
    input: function(handler) {
      callUserCallback(handler);
      var resume = AllegroWeb.waiting;
      AllegroWeb.waiting = null;
      if (resume) callUserCallback(resume);
    },

    // The largest whole number of eighths of a device pixel per screen
    // pixel that fits the canvas's container, at any zoom and device pixel
    // ratio; at least 8, one device pixel, and at most 64, eight, as on the
    // desktop: a container with no bound of its own gets no canvas larger
    // than any screen.
    fitEighths: function(canvas) {
      var ratio = window.devicePixelRatio || 1;
      var room = canvas.parentElement.getBoundingClientRect();
      var across = Math.min(room.width * ratio / AllegroWeb.width,
                            room.height * ratio / AllegroWeb.height);
      return Math.min(64, Math.max(8, Math.floor(8 * across + 1e-6)));
    },

    // The canvas at `eighths`: as many canvas pixels as device pixels it
    // covers, and its corner on a device pixel, so that the browser shows
    // every canvas pixel on one device pixel.
    size: function(canvas, eighths) {
      var ratio = window.devicePixelRatio || 1;
      var w = AllegroWeb.width * eighths / 8, h = AllegroWeb.height * eighths / 8;
      if (canvas.width != w) canvas.width = w;
      if (canvas.height != h) canvas.height = h;
      canvas.style.width = w / ratio + 'px';
      canvas.style.height = h / ratio + 'px';
      // The corner goes on a whole number of CSS pixels that is also a whole
      // number of device pixels: a multiple of 4 at a ratio of 1.25, of 2 at
      // 1.5.
      var step = 1;
      while (step < 100 && Math.abs(step * ratio - Math.round(step * ratio)) > 1e-6) step++;
      if (step == 100) step = 1;
      canvas.style.left = canvas.style.top = '0';
      var box = canvas.getBoundingClientRect();
      var x = box.left + window.scrollX, y = box.top + window.scrollY;
      canvas.style.left = Math.ceil(x / step - 1e-6) * step - x + 'px';
      canvas.style.top = Math.ceil(y / step - 1e-6) * step - y + 'px';
    },

    // Sizes the canvas again for its room, and tells the graphics driver
    // when the factor changes (a zoom, a turned phone, a resized window).
    refit: function() {
      var canvas = AllegroWeb.canvas();
      if (!canvas || !AllegroWeb.context) return;
      var eighths = AllegroWeb.fitEighths(canvas);
      if (eighths != AllegroWeb.eighths) {
        AllegroWeb.call(function() { AllegroWeb.eighths = _allegro_web_on_scale(eighths); });
      }
      AllegroWeb.size(canvas, AllegroWeb.eighths);
    },

    listen: function(target, listeners, on) {
      for (var type in listeners) {
        if (on) target.addEventListener(type, listeners[type]);
        else target.removeEventListener(type, listeners[type]);
      }
    },
  },

  allegro_web_message__deps: ['$AllegroWeb'],
  allegro_web_message: function(text) {
    var message = UTF8ToString(text);
    if (Module['allegroMessage']) Module['allegroMessage'](message);
    else err(message);
  },

  allegro_web_set_title: function(title) {
    if (typeof document != 'undefined') document.title = UTF8ToString(title);
  },

  allegro_web_page_name: function(output, size) {
    var name = typeof location != 'undefined' ? location.pathname.split('/').pop() : '';
    try {
      name = decodeURIComponent(name);
    } catch (e) {
      // A name that is not valid percent-encoding is used as it is.
    }
    stringToUTF8(name || 'index.html', output, size);
  },

  allegro_web_canvas_open__deps: ['$AllegroWeb'],
  allegro_web_canvas_open: function(w, h) {
    var canvas = AllegroWeb.canvas();
    if (!canvas) return -1;
    var context = canvas.getContext('2d', {alpha: false});
    if (!context) return -2;
    canvas.width = w;
    canvas.height = h;
    AllegroWeb.width = w;
    AllegroWeb.height = h;
    AllegroWeb.eighths = 8;
    AllegroWeb.context = context;
    return 0;
  },

  allegro_web_canvas_fit__deps: ['$AllegroWeb'],
  allegro_web_canvas_fit: function() {
    var canvas = AllegroWeb.canvas();
    if (!canvas || !AllegroWeb.context) return 8;
    if (!AllegroWeb.fitting) {
      // A change of zoom or of screen changes the ratio; a resize of the
      // window or of the page around the canvas, the room and its place.
      var observer = new ResizeObserver(function() { AllegroWeb.refit(); });
      observer.observe(canvas.parentElement);
      var ratio = null;
      var followRatio = function() {
        ratio = matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
        ratio.addEventListener('change', onRatio);
      };
      var onRatio = function() {
        ratio.removeEventListener('change', onRatio);
        followRatio();
        AllegroWeb.refit();
      };
      followRatio();
      AllegroWeb.fitting = function() {
        observer.disconnect();
        ratio.removeEventListener('change', onRatio);
      };
    }
    AllegroWeb.eighths = AllegroWeb.fitEighths(canvas);
    AllegroWeb.size(canvas, AllegroWeb.eighths);
    return AllegroWeb.eighths;
  },

  // A frame only when the picture has changed. A page that asked for one on
  // every frame kept the browser making frames back to back, and a change
  // waited for the frame after the one being made: a click showed in 16 to
  // 18 ms at the median, against 8 ms now and 6 ms for a page that draws
  // on the click with plain canvas calls (scripts/bench.sh).
  allegro_web_canvas_changed__deps: ['$AllegroWeb'],
  allegro_web_canvas_changed: function() {
    if (AllegroWeb.frameRequest || !AllegroWeb.context) return;
    AllegroWeb.frameRequest = requestAnimationFrame(function() {
      AllegroWeb.frameRequest = 0;
      AllegroWeb.call(function() { _allegro_web_on_frame(); });
    });
  },

  allegro_web_canvas_close__deps: ['$AllegroWeb'],
  allegro_web_canvas_close: function() {
    cancelAnimationFrame(AllegroWeb.frameRequest);
    AllegroWeb.frameRequest = 0;
    AllegroWeb.context = null;
    if (AllegroWeb.fitting) AllegroWeb.fitting();
    AllegroWeb.fitting = null;
  },

  allegro_web_canvas_put__deps: ['$AllegroWeb'],
  allegro_web_canvas_put: function(rgba, w, h, top, bottom) {
    // A view of the picture in the program's memory: nothing is copied
    // before the canvas takes it.
    var picture = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, w * h * 4), w, h);
    AllegroWeb.context.putImageData(picture, 0, 0, 0, top, w, bottom - top);
  },

  allegro_web_keyboard_map__deps: ['$AllegroWeb'],
  allegro_web_keyboard_map: function(code, scancode) {
    AllegroWeb.keyCodes[UTF8ToString(code)] = scancode;
  },

  allegro_web_keyboard_listen__deps: ['$AllegroWeb'],
  allegro_web_keyboard_listen: function(on) {
    var canvas = AllegroWeb.canvas();
    if (!canvas || !on == !AllegroWeb.keyListeners) return;
    if (on) {
      var modifiers = function(e) {
        var state = function(name) { return e.getModifierState && e.getModifierState(name); };
        return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) |
               (e.metaKey ? 8 : 0) | (state('CapsLock') ? 16 : 0) |
               (state('NumLock') ? 32 : 0) | (state('ScrollLock') ? 64 : 0);
      };
      // The character a key types: one code point, or the few control
      // characters the X11 driver gives too.
      var typed = function(e) {
        var key = e.key || '';
        var first = key.codePointAt(0);
        if (first !== undefined && String.fromCodePoint(first) === key) return first;
        return {'Enter': 13, 'Tab': 9, 'Backspace': 8, 'Escape': 27, 'Delete': 127}[key] || 0;
      };
      var handler = function(pressed) {
        return function(e) {
          if (e.isComposing) return;
          var scancode = AllegroWeb.keyCodes[e.code] || 0;
          var unicode = pressed ? typed(e) : 0;
          if (!scancode && !unicode) return;
          // The program has the key, but the browser's own shortcuts stay.
          if (!e.ctrlKey && !e.metaKey) e.preventDefault();
          var mods = modifiers(e);
          AllegroWeb.input(function() { _allegro_web_on_key(scancode, unicode, pressed, mods); });
        };
      };
      AllegroWeb.keyListeners = {
        'keydown': handler(1),
        'keyup': handler(0),
        'blur': function() { AllegroWeb.input(function() { _allegro_web_on_keyboard_blur(); }); },
      };
      AllegroWeb.listen(canvas, AllegroWeb.keyListeners, true);
      // For the page's own buttons: the key with that KeyboardEvent.code,
      // typing `unicode`, pressed and released in the same turn of the
      // browser, so that the program takes it as one quick press. Returns
      // whether the library has the key.
      Module['allegroTapKey'] = function(code, unicode) {
        var scancode = AllegroWeb.keyCodes[code] || 0;
        if (!scancode || !AllegroWeb.keyListeners) return false;
        AllegroWeb.input(function() { _allegro_web_on_key(scancode, unicode || 0, 1, 0); });
        AllegroWeb.input(function() { _allegro_web_on_key(scancode, 0, 0, 0); });
        return true;
      };
    } else {
      AllegroWeb.listen(canvas, AllegroWeb.keyListeners, false);
      AllegroWeb.keyListeners = null;
      delete Module['allegroTapKey'];
    }
  },

  allegro_web_mouse_listen__deps: ['$AllegroWeb'],
  allegro_web_mouse_listen: function(on) {
    var canvas = AllegroWeb.canvas();
    if (!canvas || !on == !AllegroWeb.mouseListeners) return;
    if (on) {
      // The pointer in the screen's pixels: the one the canvas pixel under
      // it shows. The browser gives the pointer's place in CSS pixels, a
      // device pixel's edge as a fraction that may fall a hair short of it
      // (449.99998 for 450 at a ratio of 2.625): a thousandth of a pixel is
      // given back before rounding down.
      var send = function(e, over, buttons) {
        var box = canvas.getBoundingClientRect();
        var across = Math.floor((e.clientX - box.left) * canvas.width / box.width + 1e-3);
        var down = Math.floor((e.clientY - box.top) * canvas.height / box.height + 1e-3);
        var x = Math.floor(across * 8 / AllegroWeb.eighths);
        var y = Math.floor(down * 8 / AllegroWeb.eighths);
        var inside = over && x >= 0 && y >= 0 && x < AllegroWeb.width && y < AllegroWeb.height;
        AllegroWeb.input(function() { _allegro_web_on_mouse(x, y, buttons, inside ? 1 : 0); });
      };
      // A finger (or a pen) is the mouse while it touches the canvas, with
      // the button the page chooses as it lands (Module.allegroFingerButtons,
      // else the left one), held until it lifts; once it lifts, the pointer
      // leaves the canvas with it. While it is down, other fingers are
      // ignored. A mouse keeps its own buttons.
      var finger = null;  // {id, buttons}: the finger that is the mouse now
      var touching = function(e) { return e.pointerType == 'touch' || e.pointerType == 'pen'; };
      var fingerButtons = function() {
        var choose = Module['allegroFingerButtons'];
        return (choose ? choose() : 1) & 7;
      };
      var mine = function(e) { return finger && e.pointerId == finger.id; };
      var lift = function(e, over) {
        finger = null;
        if (over) send(e, true, 0);
        send(e, false, 0);
      };
      AllegroWeb.mouseListeners = {
        'pointerdown': function(e) {
          e.preventDefault();
          if (touching(e)) {
            if (finger) return;
            finger = {id: e.pointerId, buttons: fingerButtons()};
          }
          // The canvas keeps the pointer while a button is held, as a window
          // does, and takes the keyboard.
          canvas.setPointerCapture(e.pointerId);
          canvas.focus();
          send(e, true, touching(e) ? finger.buttons : e.buttons & 7);
        },
        'pointermove': function(e) {
          if (!touching(e)) send(e, true, e.buttons & 7);
          else if (mine(e)) send(e, true, finger.buttons);
        },
        'pointerup': function(e) {
          if (!touching(e)) send(e, true, e.buttons & 7);
          else if (mine(e)) lift(e, true);
        },
        'pointercancel': function(e) {
          if (!touching(e)) send(e, false, e.buttons & 7);
          else if (mine(e)) lift(e, false);
        },
        'pointerleave': function(e) {
          if (!touching(e)) send(e, false, e.buttons & 7);
        },
        'mousedown': function(e) { e.preventDefault(); },
        'contextmenu': function(e) { e.preventDefault(); },
      };
      AllegroWeb.listen(canvas, AllegroWeb.mouseListeners, true);
      // The library draws its own pointer.
      canvas.style.cursor = 'none';
    } else {
      AllegroWeb.listen(canvas, AllegroWeb.mouseListeners, false);
      AllegroWeb.mouseListeners = null;
      canvas.style.cursor = '';
    }
  },

  allegro_web_timer_at__deps: ['$AllegroWeb'],
  allegro_web_timer_at: function(ms) {
    clearTimeout(AllegroWeb.timer);
    AllegroWeb.timer = 0;
    if (ms < 0) return;
    AllegroWeb.timer = setTimeout(function() {
      AllegroWeb.timer = 0;
      AllegroWeb.call(function() { _allegro_web_on_timer(); });
    }, ms);
  },

  // A message through a MessageChannel comes back as soon as the browser
  // has handled what was already waiting; a timeout would be held back to
  // several milliseconds.
  allegro_web_yield__deps: ['$AllegroWeb'],
  allegro_web_yield: function() {
    Asyncify.handleSleep(function(wakeUp) {
      if (!AllegroWeb.channel) {
        AllegroWeb.channel = new MessageChannel();
        AllegroWeb.channel.port1.onmessage = function() {
          var wake = AllegroWeb.wake;
          AllegroWeb.wake = null;
          if (wake) AllegroWeb.call(wake);
        };
      }
      AllegroWeb.wake = wakeUp;
      AllegroWeb.channel.port2.postMessage(0);
    });
  },

  // The library's timer keeps running while the program waits (its
  // callbacks, the pointer's among them, need nothing of the program), so
  // only input ends the wait: a loop that has nothing to do until then
  // costs nothing meanwhile.
  allegro_web_wait__deps: ['$AllegroWeb'],
  allegro_web_wait: function() {
    Asyncify.handleSleep(function(wakeUp) {
      AllegroWeb.waiting = wakeUp;
    });
  },
});
