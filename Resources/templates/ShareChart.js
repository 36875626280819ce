// The doughnut and bar charts of the chart screens. The templates call drawDoughnutChart with one
// object per amount ({ category, val (its share), legendLabel }), or drawBarChart with the values by
// field ({ c0: 12.5, ... }) and one object per bar ({ valueField, name }), and the device ("phone" or
// "tablet"). With no amount the page shows its no-data text instead. The chart is kept as
// window.shareChart (null with no amount).
var SHARE_LOOKS = { phone: { legendFont: 11, tickFont: 9, labelFont: 10 },
  tablet: { legendFont: 13, tickFont: 11, labelFont: 12 } };
var SHARE_COLORS = ['#34aadc', '#ff9500', '#28ce85', '#ff3a30', '#9963d0', '#ffcc00', '#5856d6', '#4cd964',
  '#ff2d55', '#8e8e93', '#007aff', '#a2845e', '#00c7be'];

function shareColor(i) { return SHARE_COLORS[i % SHARE_COLORS.length]; }

function showNoData(canvas) {
  canvas.parentNode.style.display = 'none';
  document.getElementById('empty').style.display = 'block';
  window.shareChart = null;
}

function drawDoughnutChart(canvas, points, device) {
  var look = SHARE_LOOKS[device] || SHARE_LOOKS.phone;
  if (points.length === 0) return showNoData(canvas);
  window.shareChart = new Chart(canvas, {
    type: 'doughnut',
    data: {
      labels: points.map(function (p) { return p.legendLabel; }),
      datasets: [{
        // A negative amount (a refund) draws as large as its size; its legend keeps the sign.
        data: points.map(function (p) { return Math.abs(p.val); }),
        backgroundColor: points.map(function (p, i) { return shareColor(i); }),
        borderWidth: 1,
      }],
    },
    options: {
      animation: false, responsive: true, maintainAspectRatio: false, cutout: '50%',
      plugins: {
        legend: { position: 'bottom', labels: { boxWidth: 12, font: { size: look.legendFont } } },
        tooltip: { callbacks: { label: function (c) { return points[c.dataIndex].legendLabel; } } },
      },
    },
  });
}

// A bar's caption on two lines, the name and the amount; a long name is shortened.
function barCaption(name) {
  var at = name.lastIndexOf(': ');
  var head = at < 0 ? name : name.slice(0, at);
  if (head.length > 22) head = head.slice(0, 21) + '\u2026';
  return at < 0 ? head : [head, name.slice(at + 2)];
}

function drawBarChart(canvas, values, bars, device) {
  var look = SHARE_LOOKS[device] || SHARE_LOOKS.phone;
  if (bars.length === 0) return showNoData(canvas);
  window.shareChart = new Chart(canvas, {
    type: 'bar',
    data: {
      labels: bars.map(function (b) { return b.name; }),
      datasets: [{
        data: bars.map(function (b) { return values[b.valueField]; }),
        backgroundColor: bars.map(function (b, i) { return shareColor(i); }),
      }],
    },
    options: {
      animation: false, responsive: true, maintainAspectRatio: false, indexAxis: 'y',
      plugins: {
        legend: { display: false },
        tooltip: { callbacks: { title: function (items) { return bars[items[0].dataIndex].name; } } },
      },
      scales: {
        x: { beginAtZero: true, ticks: { font: { size: look.tickFont } } },
        y: { ticks: { font: { size: look.labelFont }, callback: function (v, i) { return barCaption(bars[i].name); } } },
      },
    },
  });
}
