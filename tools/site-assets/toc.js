// The "On this page" column of the site's pages. pkgdown 2.0's pages ask a
// CDN for bootstrap-toc 1.0.1, which no package registry serves; this is a
// stand-in with the same interface, which tools/build-site.R ships in its
// place. pkgdown.js calls
//
//   Toc.init({ $nav: $("#toc"), $scope: $("main h2, main h3, ...") })
//
// and then Bootstrap's scrollspy on #toc. Toc.init appends to $nav a list
// of links to the headings of $scope, as Bootstrap's nav markup
// (ul.nav.navbar-nav > li > a.nav-link, a nested ul for the level below),
// which pkgdown's stylesheet lays out and scrollspy highlights:
//   - the top level is the highest heading level that occurs more than once
//     in $scope (or the highest that occurs), and the one below it is nested
//     under the heading before it;
//   - a heading with data-toc-skip is left out, and data-toc-text replaces
//     its text in the list;
//   - a heading without an id gets one made from its text, unique on the
//     page.
'use strict';
(function (root) {
  var $ = root.jQuery;

  function slug(text) {
    var base = text.trim().toLowerCase().replace(/[^\w\s-]+/g, '').replace(/\s+/g, '-');
    return base || 'section';
  }

  function uniqueId(text) {
    var base = slug(text);
    var id = base;
    for (var i = 1; document.getElementById(id); i++) id = base + '-' + i;
    return id;
  }

  function headingText($heading) {
    return $heading.attr('data-toc-text') || $heading.text().trim();
  }

  function anchorFor($heading) {
    var id = $heading.attr('id');
    if (!id) {
      id = uniqueId(headingText($heading));
      $heading.attr('id', id);
    }
    return id;
  }

  function level(heading) {
    return parseInt(heading.tagName.slice(1), 10);
  }

  function topLevel($headings) {
    var counts = {};
    $headings.each(function () { counts[level(this)] = (counts[level(this)] || 0) + 1; });
    var levels = Object.keys(counts).map(Number).sort();
    for (var i = 0; i < levels.length; i++) if (counts[levels[i]] > 1) return levels[i];
    return levels.length ? levels[0] : 1;
  }

  function navList() {
    return $('<ul class="nav navbar-nav"></ul>');
  }

  function navItem($heading) {
    var $link = $('<a class="nav-link"></a>')
      .attr('href', '#' + anchorFor($heading))
      .text(headingText($heading));
    return $('<li></li>').append($link);
  }

  var Toc = {
    init: function (options) {
      var $nav = options.$nav;
      var $headings = (options.$scope || $('body')).filter(function () {
        return /^H[1-6]$/.test(this.tagName) && !this.hasAttribute('data-toc-skip');
      });
      if (!$nav || !$nav.length || !$headings.length) return;
      $nav.attr('data-toggle', 'toc');
      var top = topLevel($headings);
      var $list = navList();
      var $item = null;
      var $nested = null;
      $headings.each(function () {
        var $heading = $(this);
        var l = level(this);
        if (l === top || ($item === null && l < top)) {
          $item = navItem($heading);
          $nested = null;
          $list.append($item);
        } else if (l === top + 1 && $item !== null) {
          if ($nested === null) {
            $nested = navList();
            $item.append($nested);
          }
          $nested.append(navItem($heading));
        }
      });
      $nav.append($list);
    },
  };

  root.Toc = Toc;
})(window);
