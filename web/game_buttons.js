// The bar's buttons for the game in progress: Undo and Restart type the
// program's commands \undo and \restart at the prompt, as the player could
// (Restart then asks the game's question), and New game, offered when the
// page went on with the game kept in the browser's storage, leaves that
// game and starts the world afresh once the player has clicked it twice. The player's page (player.js) attaches
// them to itself: what it gives is typeLine(text), which types a line at
// the prompt, and newGame(), which starts the world afresh without its kept
// game.
'use strict';

window.KadruneGameButtons = (function () {
  const element = (id) => document.getElementById(id);
  const undo = element('undo');
  const restart = element('restart');
  const newGame = element('new-game');
  let page = null;

  undo.addEventListener('click', () => { if (page) page.typeLine('\\undo'); });
  restart.addEventListener('click', () => { if (page) page.typeLine('\\restart'); });
  // New game asks in the bar, not in a dialog (which a page in a sandboxed
  // frame may not show): the first click asks, a second one starts anew,
  // and the focus going elsewhere takes the question back.
  const NEW_GAME = 'New game';
  const SURE = 'Leave this game? Click again';
  const unask = () => { newGame.textContent = NEW_GAME; };
  newGame.addEventListener('click', () => {
    if (!page) return;
    if (newGame.textContent === NEW_GAME) {
      newGame.textContent = SURE;
      newGame.focus();
      return;
    }
    unask();
    page.newGame();
  });
  newGame.addEventListener('blur', unask);

  return {
    // A game has started on the page: resumed when it goes on from the
    // game kept.
    started(player, resumed) {
      page = player;
      undo.hidden = false;
      restart.hidden = false;
      newGame.hidden = !resumed;
      unask();
      this.waiting(null);
    },
    // The buttons type at the prompt only: a pause or a question takes
    // what the player types, not them.
    waiting(kind) {
      undo.disabled = restart.disabled = kind !== 'line';
    },
    // The game has ended, or the page has left it.
    stopped() {
      page = null;
      undo.hidden = restart.hidden = newGame.hidden = true;
    },
  };
})();
