// The bar's buttons for the game in progress: Undo and Restart type the
// program's commands \undo and \restart at the prompt, as the player could
// (Restart then asks the game's question), and New game, offered when the
// page went on with the game kept in the browser's storage, leaves that
// game and starts the world afresh. The player's page (player.js) attaches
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
  newGame.addEventListener('click', () => {
    if (page && window.confirm('Start a new game? The game you came back to is not kept.')) page.newGame();
  });

  return {
    // A game has started on the page: resumed when it goes on from the
    // game kept.
    started(player, resumed) {
      page = player;
      undo.hidden = false;
      restart.hidden = false;
      newGame.hidden = !resumed;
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
