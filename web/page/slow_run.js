// SPDX-License-Identifier: MIT
    // ゆっくり実行: the run of 描画実行 taken one line at a time, the picture shown after each
    // line and the running line marked in the list, until the end or 停止. It starts and ends
    // as 描画実行 does (startRun, showListing, endRun), so that its picture, listing, error and
    // undo step are the same; stopped half way, the picture is as far as drawn and no error is
    // shown for the lines not run. The list is read-only while it runs: an edit would no longer
    // be the listing the walk runs and marks, and nothing typed is lost unseen. Any other run,
    // an open or 画像消去 stops it first.
    let slowTimer = 0;
    let slowRunning = false;
    let runningRow = null;

    function slowRun() {
      startRun();
      const more = withText(toListing(memo.value), (at, n) => vyr._vyr_walk_start(at, n));
      showListing(slot(0));
      if (more === 1) {
        slowRunning = true;
        memo.readOnly = true;
        $("Stop1").hidden = false;
        // The rows behind the text, built once, each line's mark then moved along them.
        mark(-1);
        paint();
        slowTimer = setTimeout(slowStep, 0);
      } else {
        endRun(vyr._vyr_walk_finish());
      }
    }

    function slowStep() {
      slowTimer = 0;
      const line = vyr._vyr_walk_step();
      paint();
      runningRow?.classList.remove("running");
      runningRow = line > 0 ? backdrop.children[line - 1] : null;
      if (runningRow) {
        runningRow.classList.add("running");
        revealLine(line);
      }
      if (vyr._vyr_walk_running() === 1) {
        slowTimer = setTimeout(slowStep, Number($("Speed").value));
      } else {
        stopSlowRun();
      }
    }

    // Finishes the slow run where it stands; nothing when none runs.
    function stopSlowRun() {
      if (!slowRunning) return;
      clearTimeout(slowTimer);
      slowTimer = 0;
      slowRunning = false;
      memo.readOnly = false;
      const stopFocused = document.activeElement === $("Stop1");
      $("Stop1").hidden = true;
      if (stopFocused) $("Slow1").focus();
      runningRow = null;
      unmark();
      const result = vyr._vyr_walk_finish();
      showListing(slot(0));
      endRun(result);
    }

    $("Slow1").addEventListener("click", slowRun);
    $("Stop1").addEventListener("click", stopSlowRun);
