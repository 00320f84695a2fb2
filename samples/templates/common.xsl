<?xml version="1.0" encoding="iso-8859-1"?>
<!-- Pieces that every report page shares: language strings, references, formats, type details. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">

  <!-- Language strings stand once in /vesk/strings; their uses point at them by key. -->
  <xsl:key name="text" match="/vesk/strings/string" use="@id"/>

  <xsl:template name="text-of">
    <xsl:param name="use"/>
    <xsl:if test="$use">
      <xsl:value-of select="key('text', $use/@id)"/>
    </xsl:if>
  </xsl:template>

  <!-- The name, comment and unit strings of an item or member, as one cell. -->
  <xsl:template name="labels">
    <xsl:if test="name">
      <div class="name"><xsl:call-template name="text-of"><xsl:with-param name="use" select="name"/></xsl:call-template></div>
    </xsl:if>
    <xsl:if test="comment">
      <div class="comment"><xsl:call-template name="text-of"><xsl:with-param name="use" select="comment"/></xsl:call-template></div>
    </xsl:if>
    <xsl:if test="unit">
      <div class="unit">Unit: <xsl:call-template name="text-of"><xsl:with-param name="use" select="unit"/></xsl:call-template></div>
    </xsl:if>
  </xsl:template>

  <!-- A reference: a link when the report knows where the referee is described. A relative
       address names a file below the report's base (control/base: the output folder, or the
       host of a hosted report), so the link works from the report file and from the index page
       alike. -->
  <xsl:template name="ref-address">
    <xsl:variable name="base" select="/vesk/control/base"/>
    <xsl:choose>
      <xsl:when test="contains(@href, '://') or starts-with(@href, '/') or not(string($base))">
        <xsl:value-of select="@href"/>
      </xsl:when>
      <xsl:when test="contains($base, '://')"><xsl:value-of select="concat($base, '/', @href)"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="concat('file://', $base, '/', @href)"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="ref">
    <xsl:choose>
      <xsl:when test="@href">
        <a class="ref"><xsl:attribute name="href"><xsl:call-template name="ref-address"/></xsl:attribute><xsl:value-of select="."/></a>
      </xsl:when>
      <xsl:otherwise><span class="ref"><xsl:value-of select="."/></span></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="refs">
    <div class="refs">Used by:
      <xsl:for-each select="ref">
        <xsl:if test="position() &gt; 1">, </xsl:if>
        <xsl:apply-templates select="."/>
      </xsl:for-each>
    </div>
  </xsl:template>

  <xsl:template match="formats">
    <table class="formats">
      <xsl:for-each select="format">
        <tr><td class="format-id"><xsl:value-of select="@id"/></td><td><code><xsl:value-of select="."/></code></td></tr>
      </xsl:for-each>
    </table>
  </xsl:template>

  <!-- The type of an item or member: its kind, limits and scaling, members to any depth. -->
  <xsl:template match="scalar" mode="type">
    <span class="kind"><xsl:value-of select="nc-type"/></span>
    <xsl:text> </xsl:text><xsl:value-of select="min"/>..<xsl:value-of select="max"/>
    <xsl:if test="scaling/s and scaling/s != '1'"> scaled by <xsl:value-of select="scaling/s"/></xsl:if>
    <xsl:if test="scaling/c and scaling/c != '0'"> offset <xsl:value-of select="scaling/c"/></xsl:if>
    <xsl:if test="invalid"> (invalid <xsl:value-of select="invalid"/>)</xsl:if>
    <xsl:if test="array-size"> [<xsl:value-of select="array-size"/>]</xsl:if>
  </xsl:template>

  <xsl:template match="float" mode="type">
    <span class="kind"><xsl:choose><xsl:when test="nc-type"><xsl:value-of select="nc-type"/></xsl:when><xsl:otherwise>float</xsl:otherwise></xsl:choose></span>
    <xsl:text> </xsl:text><xsl:value-of select="min"/>..<xsl:value-of select="max"/>
    <xsl:if test="array-size"> [<xsl:value-of select="array-size"/>]</xsl:if>
  </xsl:template>

  <xsl:template match="bitfield" mode="type">
    <span class="kind">bitfield</span> width <xsl:value-of select="width"/>, offset <xsl:value-of select="offset"/>
    <xsl:if test="signed = 'yes'">, signed</xsl:if>
    <xsl:text> </xsl:text><xsl:value-of select="min"/>..<xsl:value-of select="max"/>
  </xsl:template>

  <xsl:template match="enum" mode="type">
    <span class="kind">enumeration</span><xsl:text> </xsl:text>
    <xsl:apply-templates select="ref"/>
    <xsl:text> </xsl:text><xsl:value-of select="min"/>..<xsl:value-of select="max"/>
    <xsl:if test="array-size"> [<xsl:value-of select="array-size"/>]</xsl:if>
  </xsl:template>

  <xsl:template match="aggregate" mode="type">
    <span class="kind"><xsl:value-of select="@cat"/></span>
    <xsl:if test="array-size"> [<xsl:value-of select="array-size"/>]</xsl:if>
    <table class="members">
      <xsl:for-each select="members/member">
        <tr>
          <td class="member-name"><xsl:value-of select="p-name"/></td>
          <td>
            <xsl:apply-templates select="scalar|float|bitfield|enum|aggregate" mode="type"/>
            <xsl:apply-templates select="ref"/>
            <xsl:call-template name="labels"/>
          </td>
        </tr>
      </xsl:for-each>
    </table>
  </xsl:template>

  <!-- The type of a network variable or configuration property type, after its size. -->
  <xsl:template name="type-cell">
    <xsl:if test="size"><div class="size"><xsl:value-of select="size"/> bytes</div></xsl:if>
    <xsl:apply-templates select="scalar|float|bitfield|enum|aggregate" mode="type"/>
    <xsl:apply-templates select="ref"/>
  </xsl:template>

  <xsl:template name="obsolete">
    <xsl:if test="obsolete = 'yes'"><span class="obsolete"> (obsolete)</span></xsl:if>
  </xsl:template>

</xsl:stylesheet>
